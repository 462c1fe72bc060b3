// A page made at start in a hidden window builds its view only once the window has been
// shown: until then nobody sees the view, and its document would cost the web process
// megabytes. The page's hooks and subscriptions run from the start all the same.
import { useEffect, useState } from "preact/hooks";

const visible = () => typeof document === "undefined" || document.visibilityState === "visible";

/** False until the page is first visible, true from then on. */
export function useShownOnce(): boolean {
  const [shown, setShown] = useState(visible);
  useEffect(() => {
    if (shown) return;
    const onChange = () => {
      if (visible()) setShown(true);
    };
    document.addEventListener("visibilitychange", onChange);
    onChange(); // shown between the first render and this effect
    return () => document.removeEventListener("visibilitychange", onChange);
  }, [shown]);
  return shown;
}
