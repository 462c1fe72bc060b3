// The activity window: the focus history as an expedition log with three tabs.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { invoke } from "../../bridge/client";
import { setWindowSize } from "../../bridge/facilities";
import { PetPortrait } from "../../pet/Portrait";
import { useActivity } from "../../stores/activity";
import { settings } from "../../stores/settings";
import { useStore } from "../../stores/store";
import { expeditionTexts, mainTexts, useLanguage } from "../../texts/language";
import type { ExpeditionTexts } from "../../texts/types";
import { BadgesTab } from "./BadgesTab";
import { InsightsTab } from "./InsightsTab";
import { MapTab } from "./MapTab";
import { buildActivityModel, type Tab, tabForKey, TABS } from "./model";
import { activityPalette, paletteStyle } from "./palette";
import "./activity.css";

const ignore = () => undefined;

const tabLabel = (tab: Tab, x: ExpeditionTexts) => ({ map: x.mapTab, insights: x.insightsTab, badges: x.badgesTab })[tab];

export function ActivityView() {
  const language = useLanguage();
  const x = expeditionTexts(language);
  const done = mainTexts(language).closeActivity;
  const theme = useStore(settings.store, (s) => s.pixelTheme);
  const species = useStore(settings.store, (s) => s.petSpecies);
  const { data, isActivityLoading } = useActivity(84);
  const model = useMemo(() => buildActivityModel(data, new Date()), [data]);
  // Windows are hidden, not reloaded, so the chosen tab survives hiding and showing.
  const [tab, setTab] = useState<Tab>("map");
  const tabButtons = useRef<Partial<Record<Tab, HTMLButtonElement | null>>>({});

  useEffect(() => {
    void settings.loadSettings();
    setWindowSize(680, 850).catch(ignore);
  }, []);

  const onTabKey = (event: KeyboardEvent) => {
    const next = tabForKey(tab, event.key);
    if (next === null) return;
    event.preventDefault();
    setTab(next);
    // The button is re-rendered as the selected one first; focus it on the next frame.
    requestAnimationFrame(() => tabButtons.current[next]?.focus());
  };

  return (
    <div
      class="view-root view-activity xp-root"
      lang={language === "zh" ? "zh-CN" : "en"}
      data-pixel-theme={theme} style={paletteStyle(activityPalette(theme))}>
      <header class="xp-header">
        <div class="xp-avatar">
          <PetPortrait species={species} label={`Current pet: ${species}`} />
        </div>
        <div class="xp-heading">
          <p class="xp-eyebrow">EXPEDITION LOG</p>
          <h1 class="xp-title">{x.title}</h1>
          <p class="xp-subtitle">{x.subtitle}</p>
        </div>
        <div class="xp-streak">
          <span class="xp-streak-days">{data.streak.currentStreakDays}</span>
          <span class="xp-streak-label">{x.daysTogether}</span>
        </div>
      </header>
      <div class="xp-tabs" role="tablist" aria-label={x.tabsLabel}>
        {TABS.map((t) => (
          <button
            key={t}
            ref={(el) => {
              tabButtons.current[t] = el;
            }}
            type="button"
            role="tab"
            id={`xp-tab-${t}`}
            aria-selected={t === tab}
            aria-controls="xp-panel"
            tabIndex={t === tab ? 0 : -1}
            class={t === tab ? "xp-tab xp-tab-selected" : "xp-tab"}
            onClick={() => setTab(t)}
            onKeyDown={onTabKey}
          >
            {tabLabel(t, x)}
          </button>
        ))}
      </div>
      <main class="xp-content" id="xp-panel" role="tabpanel" aria-labelledby={`xp-tab-${tab}`} aria-busy={isActivityLoading}>
        {tab === "map" && <MapTab model={model} data={data} x={x} />}
        {tab === "insights" && <InsightsTab model={model} x={x} />}
        {tab === "badges" && <BadgesTab model={model} x={x} />}
      </main>
      <footer class="xp-footer">
        <span class="xp-footer-status">{isActivityLoading ? "LOADING LOCAL FOCUS…" : "LOCAL FOCUS RECORDS"}</span>
        <button type="button" class="xp-done" onClick={() => void invoke("activity_hide").catch(ignore)}>
          {done}
        </button>
      </footer>
    </div>
  );
}
