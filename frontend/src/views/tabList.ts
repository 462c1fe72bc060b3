// Keyboard rules of a WAI-ARIA tab list: arrows move between tabs (wrapping round), Home and
// End go to the first and the last; only the selected tab is in the Tab order.
import { useRef } from "preact/hooks";

/** The tab a key moves to from `current`, or null for keys the tab list leaves alone. */
export function nextTab<T>(tabs: readonly T[], current: T, key: string): T | null {
  const i = tabs.indexOf(current);
  const n = tabs.length;
  switch (key) {
    case "ArrowRight":
      return tabs[(i + 1) % n];
    case "ArrowLeft":
      return tabs[(i - 1 + n) % n];
    case "Home":
      return tabs[0];
    case "End":
      return tabs[n - 1];
    default:
      return null;
  }
}

/**
 * Key handling and button refs for a tab list: a key selects the next tab, whose button
 * takes the focus on the next frame, once it has been rendered as the selected one.
 */
export function useTabKeys<T extends string>(tabs: readonly T[], current: T, select: (tab: T) => void) {
  const buttons = useRef<Partial<Record<T, HTMLElement | null>>>({});
  const onKeyDown = (event: KeyboardEvent) => {
    const next = nextTab(tabs, current, event.key);
    if (next === null) return;
    event.preventDefault();
    select(next);
    requestAnimationFrame(() => buttons.current[next]?.focus());
  };
  const ref = (tab: T) => (element: HTMLElement | null) => {
    buttons.current[tab] = element;
  };
  return { onKeyDown, ref };
}
