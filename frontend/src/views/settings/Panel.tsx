// The loadout's three tabs and the panel each one controls.
import type { ComponentChildren } from "preact";
import type { AppSettings } from "../../stores/settings";
import type { MainTexts } from "../../texts/types";

export type Tab = "buddy" | "focus" | "system";
export const TABS: readonly Tab[] = ["buddy", "focus", "system"];
export const TAB_LABELS: Record<Tab, keyof MainTexts> = { buddy: "buddyTab", focus: "focusTab", system: "systemTab" };
export const tabId = (tab: Tab) => `lo-tab-${tab}`;
export const panelId = (tab: Tab) => `lo-panel-${tab}`;

/** What every panel gets: the texts, the working copy and its edit, and the selected tab. */
export interface PanelProps {
  t: MainTexts;
  draft: AppSettings;
  edit: (patch: Partial<AppSettings>) => void;
  selected: Tab;
}

/** One tab's panel; all three exist at once and only the selected one is shown. */
export function Panel({ tab, selected, children }: { tab: Tab; selected: Tab; children: ComponentChildren }) {
  return (
    <section class="lo-panel" role="tabpanel" id={panelId(tab)} aria-labelledby={tabId(tab)} hidden={tab !== selected}>
      {children}
    </section>
  );
}
