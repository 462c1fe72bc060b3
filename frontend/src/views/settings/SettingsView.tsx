// The loadout: edits a working copy of the settings and saves it on request. Its window is
// made at start, so the view also starts the automatic update checks.
import { useEffect, useRef, useState } from "preact/hooks";
import { setWindowSize } from "../../bridge/facilities";
import { type AppSettings, DEFAULT_SETTINGS, pickSettings, settings } from "../../stores/settings";
import { useStore } from "../../stores/store";
import { timer, useTimerSubscription } from "../../stores/timer";
import { mainTexts, resolveLanguage, useDocumentLanguage } from "../../texts/language";
import { followAutomaticChecks } from "../../update/automaticCheck";
import { useShownOnce } from "../shownOnce";
import { useTabKeys } from "../tabList";
import { useAwayPreferences } from "./awayPreferences";
import { BuddyPanel } from "./BuddyPanel";
import { FocusPanel } from "./FocusPanel";
import { panelId, type Tab, TAB_LABELS, tabId, TABS } from "./Panel";
import { SystemPanel, useSystemSwitches } from "./SystemPanel";
import "./settings.css";

const ignore = () => undefined;

/**
 * The working copy follows the store while nothing is being edited; the first edit freezes
 * it until a save succeeds.
 */
function useWorkingCopy() {
  const [draft, setDraft] = useState<AppSettings>(() => ({ ...DEFAULT_SETTINGS }));
  const [dirty, setDirty] = useState(false);
  const dirtyRef = useRef(false);
  const edits = useRef(0);

  useEffect(() => {
    const followStore = () => {
      const s = settings.store.get();
      if (!s.isLoading && s.hasLoadedSettings && !dirtyRef.current) setDraft(pickSettings(s));
    };
    followStore();
    return settings.store.subscribe(followStore);
  }, []);

  const markDirty = (value: boolean) => {
    dirtyRef.current = value;
    setDirty(value);
  };

  const edit = (patch: Partial<AppSettings>) => {
    edits.current += 1;
    setDraft((current) => ({ ...current, ...patch }));
    markDirty(true);
  };

  const save = async () => {
    const editsAtSave = edits.current;
    const saved = await settings.saveSettings(draft);
    // An edit made while the save was on its way stays in the working copy, still unsaved.
    if (saved && edits.current === editsAtSave) {
      setDraft(pickSettings(saved));
      markDirty(false);
    }
  };

  return { draft, dirty, edit, save };
}

export function SettingsView() {
  const { draft, dirty, edit, save } = useWorkingCopy();
  const [tab, setTab] = useState<Tab>("buddy");
  const isLoading = useStore(settings.store, (s) => s.isLoading);
  const isSaving = useStore(settings.store, (s) => s.isSaving);
  const error = useStore(settings.store, (s) => s.error);
  const phase = useStore(timer.store, (s) => s.phase);
  const switches = useSystemSwitches();
  const away = useAwayPreferences();
  useTimerSubscription();
  useEffect(() => followAutomaticChecks(), []);
  const shown = useShownOnce();

  useEffect(() => {
    void settings.loadSettings();
    setWindowSize(440, 660).catch(ignore);
  }, []);

  const language = resolveLanguage(draft.language);
  useDocumentLanguage(language);
  const tabKeys = useTabKeys(TABS, tab, setTab);
  const t = mainTexts(language);
  const petName = t.petNames[draft.petSpecies] ?? t.petNames.tomato;
  // Loaded at start to run the update checks; the view itself waits for the window to show.
  if (!shown) return <div class="view-root view-settings" data-pixel-theme={draft.pixelTheme} />;

  return (
    <div class="view-root view-settings" data-pixel-theme={draft.pixelTheme}>
      <header class="lo-header">
        <h1 class="lo-title">{t.loadout}</h1>
        <p class="lo-subtitle">{t.loadoutSubtitle}</p>
      </header>

      <div class="lo-tabs" role="tablist" aria-label={t.settingsTabs}>
        {TABS.map((id) => (
          <button
            ref={tabKeys.ref(id)}
            type="button"
            role="tab"
            id={tabId(id)}
            class={tab === id ? "lo-tab is-current" : "lo-tab"}
            aria-selected={tab === id}
            aria-controls={isLoading ? undefined : panelId(id)}
            tabIndex={tab === id ? 0 : -1}
            onClick={() => setTab(id)}
            onKeyDown={tabKeys.onKeyDown}
          >
            {t[TAB_LABELS[id]] as string}
          </button>
        ))}
      </div>

      <main class="lo-body">
        {isLoading ? (
          <p class="lo-loading">{t.loadingSettings}</p>
        ) : (
          <>
            <BuddyPanel t={t} draft={draft} edit={edit} petName={petName} phase={phase} selected={tab} />
            <FocusPanel t={t} draft={draft} edit={edit} petName={petName} selected={tab} away={away} />
            <SystemPanel t={t} draft={draft} edit={edit} switches={switches} selected={tab} />
          </>
        )}
      </main>

      <footer class="lo-savebar">
        <div class="lo-save-status">
          {error !== null && (
            <p class="lo-error" role="alert">
              {error}
            </p>
          )}
          {dirty && (
            <p class="lo-unsaved">
              {t.unsavedMark} {t.unsavedChanges}
            </p>
          )}
        </div>
        <button type="button" class="lo-save" disabled={isSaving} onClick={() => void save()}>
          {isSaving ? t.saving : t.save}
        </button>
      </footer>
    </div>
  );
}
