// The activity window: the focus history as an expedition log with three tabs.
import { useEffect, useMemo, useState } from "preact/hooks";
import { invoke } from "../../bridge/client";
import { setWindowSize } from "../../bridge/facilities";
import { PetPortrait } from "../../pet/Portrait";
import { useActivity } from "../../stores/activity";
import { settings } from "../../stores/settings";
import { useStore } from "../../stores/store";
import { activityTexts, mainTexts, useDocumentLanguage, useLanguage } from "../../texts/language";
import type { ActivityTexts } from "../../texts/types";
import { BadgesTab } from "./BadgesTab";
import { InsightsTab } from "./InsightsTab";
import { MapTab } from "./MapTab";
import { buildActivityModel, type Tab, TABS } from "./model";
import { activityPalette, paletteStyle } from "./palette";
import { useTabKeys } from "../tabList";
import "./activity.css";

const ignore = () => undefined;

const tabLabel = (tab: Tab, x: ActivityTexts) => ({ map: x.mapTab, insights: x.insightsTab, badges: x.badgesTab })[tab];

export function ActivityView() {
  const language = useLanguage();
  useDocumentLanguage(language);
  const x = activityTexts(language);
  const done = mainTexts(language).closeActivity;
  const theme = useStore(settings.store, (s) => s.pixelTheme);
  const species = useStore(settings.store, (s) => s.petSpecies);
  const { data, isActivityLoading } = useActivity(84);
  const model = useMemo(() => buildActivityModel(data, new Date()), [data]);
  // Windows are hidden, not reloaded, so the chosen tab survives hiding and showing.
  const [tab, setTab] = useState<Tab>("map");
  const tabKeys = useTabKeys(TABS, tab, setTab);

  useEffect(() => {
    void settings.loadSettings();
    setWindowSize(680, 850).catch(ignore);
  }, []);

  return (
    <div class="view-root view-activity xp-root" data-pixel-theme={theme} style={paletteStyle(activityPalette(theme))}>
      <header class="xp-header">
        <div class="xp-avatar">
          <PetPortrait species={species} label={x.currentPet(species)} />
        </div>
        <div class="xp-heading">
          <p class="xp-eyebrow">{x.eyebrow}</p>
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
            ref={tabKeys.ref(t)}
            type="button"
            role="tab"
            id={`xp-tab-${t}`}
            aria-selected={t === tab}
            aria-controls="xp-panel"
            tabIndex={t === tab ? 0 : -1}
            class={t === tab ? "xp-tab xp-tab-selected" : "xp-tab"}
            onClick={() => setTab(t)}
            onKeyDown={tabKeys.onKeyDown}
          >
            {tabLabel(t, x)}
          </button>
        ))}
      </div>
      {/* Focusable so that the keyboard can scroll it, also where a tab has no control of its own. */}
      <main
        class="xp-content"
        id="xp-panel"
        role="tabpanel"
        tabIndex={0}
        aria-labelledby={`xp-tab-${tab}`}
        aria-busy={isActivityLoading}
      >
        {tab === "map" && <MapTab model={model} data={data} x={x} />}
        {tab === "insights" && <InsightsTab model={model} x={x} />}
        {tab === "badges" && <BadgesTab model={model} x={x} />}
      </main>
      <footer class="xp-footer">
        <span class="xp-footer-status">{isActivityLoading ? x.loadingRecords : x.localRecords}</span>
        <button type="button" class="xp-done" onClick={() => void invoke("activity_hide").catch(ignore)}>
          {done}
        </button>
      </footer>
    </div>
  );
}
