// The loadout: edits a working copy of the settings and saves it on request; also hosts
// launch at login, the application status card and the automatic update-check scheduler.
import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../bridge/client";
import { autostartDisable, autostartEnable, autostartIsEnabled, setWindowSize } from "../../bridge/facilities";
import { PetPortrait } from "../../pet/Portrait";
import { type AppSettings, DEFAULT_SETTINGS, pickSettings, settings } from "../../stores/settings";
import { useStore } from "../../stores/store";
import { timer, useTimerSubscription } from "../../stores/timer";
import { readLastAutomaticCheck, update } from "../../stores/update";
import { mainTexts, resolveLanguage, useDocumentLanguage } from "../../texts/language";
import type { MainTexts } from "../../texts/types";
import { phaseName } from "../popover/camp";
import { useShownOnce } from "../shownOnce";
import { useTabKeys } from "../tabList";
import { useAwayPreferences } from "./away";
import { Dropdown, Stepper, Toggle } from "./controls";
import {
  activePreset,
  clampDuration,
  DURATIONS,
  type DurationField,
  HABITATS,
  LANGUAGES,
  modeLabel,
  PETS,
  PRESETS,
  scheduleAutomaticCheck,
  THEMES,
  themeLabel,
} from "./model";
import "./settings.css";

export type Tab = "buddy" | "focus" | "system";
const TABS: readonly Tab[] = ["buddy", "focus", "system"];
const TAB_LABELS: Record<Tab, keyof MainTexts> = { buddy: "buddyTab", focus: "focusTab", system: "systemTab" };
const tabId = (tab: Tab) => `lo-tab-${tab}`;
const panelId = (tab: Tab) => `lo-panel-${tab}`;

const ignore = () => undefined;
const requestUpdateCheck = (manual: boolean) => invoke("update_open", { manual });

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

/**
 * A yes-or-no choice kept outside the settings record: read once when the view starts, and
 * saved at once on each toggle, `write` answering what now holds. A failed save keeps the
 * old value.
 */
function useStoredSwitch(
  initial: boolean,
  read: () => Promise<boolean>,
  write: (next: boolean) => Promise<boolean>,
) {
  const [state, setState] = useState({ enabled: initial, busy: true });
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    read().then(
      (enabled) => live.current && setState({ enabled, busy: false }),
      () => live.current && setState((s) => ({ ...s, busy: false })),
    );
    return () => {
      live.current = false;
    };
  }, []);
  const toggle = async () => {
    if (state.busy) return;
    const previous = state.enabled;
    setState({ enabled: previous, busy: true });
    try {
      const enabled = await write(!previous);
      if (live.current) setState({ enabled, busy: false });
    } catch {
      if (live.current) setState({ enabled: previous, busy: false });
    }
  };
  return { ...state, toggle };
}

const launchAtLoginIsOn = async () => (await autostartIsEnabled()) === true;

function useLaunchAtLogin() {
  return useStoredSwitch(false, launchAtLoginIsOn, async (next) => {
    await (next ? autostartEnable() : autostartDisable());
    return launchAtLoginIsOn();
  });
}

/** The desktop pet's fullscreen preference: its own key, read and saved at once by its own commands. */
function useHideForFullscreen() {
  return useStoredSwitch(
    true,
    async () => (await invoke<boolean>("desktop_pet_fullscreen_get")) !== false,
    async (hides) => (await invoke<boolean>("desktop_pet_fullscreen_set", { hides })) !== false,
  );
}

/** The quiet focus preferences: keys of their own, read and saved at once through one pair of commands. */
type QuietPreference = "quietFocus" | "pauseMusic" | "playSounds";
const QUIET_PREFERENCES: readonly QuietPreference[] = ["quietFocus", "pauseMusic", "playSounds"];
const QUIET_DEFAULTS: Record<QuietPreference, boolean> = { quietFocus: false, pauseMusic: false, playSounds: true };

function useQuietPreference(key: QuietPreference) {
  const fallback = QUIET_DEFAULTS[key];
  const stored = (answer: Record<string, unknown> | null) =>
    typeof answer?.[key] === "boolean" ? (answer[key] as boolean) : fallback;
  return useStoredSwitch(
    fallback,
    async () => stored(await invoke<Record<string, unknown>>("quiet_focus_get")),
    async (next) => stored(await invoke<Record<string, unknown>>("quiet_focus_set", { [key]: next })),
  );
}

/** One automatic check 10 s after the saved settings allow it, at most once a day. */
function useAutomaticUpdateChecks() {
  const hasLoadedSettings = useStore(settings.store, (s) => s.hasLoadedSettings);
  const autoCheckUpdates = useStore(settings.store, (s) => s.autoCheckUpdates);
  useEffect(
    () =>
      scheduleAutomaticCheck(
        { hasLoadedSettings, autoCheckUpdates },
        { lastCheckAt: () => readLastAutomaticCheck(), now: Date.now, request: () => requestUpdateCheck(false) },
      ),
    [hasLoadedSettings, autoCheckUpdates],
  );
}

export function SettingsView() {
  const { draft, dirty, edit, save } = useWorkingCopy();
  const [tab, setTab] = useState<Tab>("buddy");
  const isLoading = useStore(settings.store, (s) => s.isLoading);
  const isSaving = useStore(settings.store, (s) => s.isSaving);
  const error = useStore(settings.store, (s) => s.error);
  const phase = useStore(timer.store, (s) => s.phase);
  const login = useLaunchAtLogin();
  const fullscreen = useHideForFullscreen();
  const quiet = {
    quietFocus: useQuietPreference("quietFocus"),
    pauseMusic: useQuietPreference("pauseMusic"),
    playSounds: useQuietPreference("playSounds"),
  };
  const away = useAwayPreferences();
  useTimerSubscription();
  useAutomaticUpdateChecks();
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
            <SystemPanel t={t} draft={draft} edit={edit} login={login} fullscreen={fullscreen} quiet={quiet} selected={tab} />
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

interface PanelProps {
  t: MainTexts;
  draft: AppSettings;
  edit: (patch: Partial<AppSettings>) => void;
  selected: Tab;
}

/** One tab's panel; all three exist at once and only the selected one is shown. */
function Panel({ tab, selected, children }: { tab: Tab; selected: Tab; children: ComponentChildren }) {
  return (
    <section class="lo-panel" role="tabpanel" id={panelId(tab)} aria-labelledby={tabId(tab)} hidden={tab !== selected}>
      {children}
    </section>
  );
}

function BuddyPanel({ t, draft, edit, petName, phase, selected }: PanelProps & { petName: string; phase: string }) {
  return (
    <Panel tab="buddy" selected={selected}>
      <div class="lo-stage">
        <PetPortrait species={draft.petSpecies} behavior="idle" class="lo-stage-pet" label={t.buddyPreview(petName)} />
        <div class="lo-stage-texts">
          <p class="lo-stage-camp">{t.buddyCamp(petName)}</p>
          <p class="lo-stage-line">{t.previewModeAndPhase(modeLabel(t, draft.displayMode), phaseName(t, phase))}</p>
          <p class="lo-stage-line">{t.previewTheme(themeLabel(t, draft.pixelTheme))}</p>
        </div>
      </div>

      <h2 class="lo-heading">{t.buddyRoster}</h2>
      <div class="lo-pets" role="group" aria-label={t.petChoices}>
        {PETS.map((species) => {
          const name = t.petNames[species];
          return (
            <button
              type="button"
              class={draft.petSpecies === species ? "lo-pet is-selected" : "lo-pet"}
              aria-label={name}
              aria-pressed={draft.petSpecies === species}
              data-tip={name}
              onClick={() => edit({ petSpecies: species })}
            >
              <PetPortrait species={species} behavior="idle" class="lo-pet-canvas" />
            </button>
          );
        })}
      </div>

      <h2 class="lo-heading">{t.worldPalette}</h2>
      <div class="lo-swatches" role="group" aria-label={t.pixelTheme}>
        {THEMES.map(({ value, swatch }) => (
          <button
            type="button"
            class={draft.pixelTheme === value ? "lo-swatch is-selected" : "lo-swatch"}
            style={{ background: swatch }}
            aria-label={t.themeLabels[value]}
            aria-pressed={draft.pixelTheme === value}
            title={t.themeLabels[value]}
            onClick={() => edit({ pixelTheme: value })}
          />
        ))}
      </div>

      <h2 class="lo-heading">{t.habitat}</h2>
      <div class="lo-habitats" role="group" aria-label={t.displayMode}>
        {HABITATS.map(({ value, icon, label }) => (
          <button
            type="button"
            class={draft.displayMode === value ? "lo-habitat is-selected" : "lo-habitat"}
            aria-pressed={draft.displayMode === value}
            onClick={() => edit({ displayMode: value })}
          >
            <span class="lo-habitat-icon" aria-hidden="true">
              {icon}
            </span>
            <span>{t[label] as string}</span>
          </button>
        ))}
      </div>

      <Slider t={t} label={t.petSpeed} min={0} max={100} value={draft.petSpeed} onChange={(v) => edit({ petSpeed: v })} />
      <Slider t={t} label={t.petOpacity} min={20} max={100} value={draft.petOpacity} onChange={(v) => edit({ petOpacity: v })} />
    </Panel>
  );
}

function Slider(props: { t: MainTexts; label: string; min: number; max: number; value: number; onChange: (value: number) => void }) {
  const percent = Math.max(0, Math.min(100, props.value));
  return (
    <div class="lo-slider">
      <div class="lo-slider-head">
        <h2 class="lo-heading">{props.label}</h2>
        <span class="lo-slider-value">{props.t.percent(props.value)}</span>
      </div>
      <div class="lo-slider-track">
        <span class="lo-slider-fill" style={{ width: `${percent}%` }} />
        <input
          type="range"
          aria-label={props.label}
          min={props.min}
          max={props.max}
          step={1}
          value={props.value}
          onInput={(event) => props.onChange(Number((event.currentTarget as HTMLInputElement).value))}
        />
      </div>
    </div>
  );
}

function FocusPanel({
  t,
  draft,
  edit,
  petName,
  selected,
  away,
}: PanelProps & { petName: string; away: ReturnType<typeof useAwayPreferences> }) {
  const preset = activePreset(draft);
  const propose = (field: DurationField, max: number) => (value: number | string) => edit({ [field]: clampDuration(value, max) });
  return (
    <Panel tab="focus" selected={selected}>
      <div class="lo-stage lo-stage-focus">
        <PetPortrait species={draft.petSpecies} behavior="walk" class="lo-stage-pet" label={t.buddyPreview(petName)} />
        <div class="lo-stage-texts">
          <p class="lo-stage-camp">{t.focusRulesPreview}</p>
          <p class="lo-stage-line">{t.focusWorkAndRest(draft.focusMinutes, draft.shortBreakMinutes)}</p>
          <p class="lo-stage-line">{t.focusLongBreakEvery(draft.longBreakInterval)}</p>
        </div>
      </div>

      <h2 class="lo-heading">{t.focusPresets}</h2>
      <div class="lo-presets">
        {PRESETS.map(({ id, label, set }) => (
          <button
            type="button"
            class={preset === id ? "lo-preset is-selected" : "lo-preset"}
            aria-pressed={preset === id}
            onClick={() => edit({ ...set })}
          >
            {t[label] as string}
          </button>
        ))}
        <button type="button" class={preset === "custom" ? "lo-preset is-selected" : "lo-preset"} aria-pressed={preset === "custom"}>
          {t.customPreset}
        </button>
      </div>

      <h2 class="lo-heading">{t.journeyRules}</h2>
      <div class="lo-rules">
        {DURATIONS.map(({ field, label, max }) => (
          <div class="lo-card lo-rule">
            <span class="lo-rule-label">{t[label] as string}</span>
            <Stepper
              label={t[label] as string}
              downLabel={t.stepDown(t[label] as string)}
              upLabel={t.stepUp(t[label] as string)}
              value={draft[field]}
              max={max}
              onPropose={propose(field, max)}
            />
          </div>
        ))}
      </div>

      <div class="lo-card lo-row">
        <span class="lo-row-label">{t.notifications}</span>
        <Toggle label={t.notifications} on={draft.notificationsEnabled} onToggle={() => edit({ notificationsEnabled: !draft.notificationsEnabled })} />
      </div>

      <div class="lo-card lo-row">
        <span class="lo-row-label">{t.pauseWhenAway}</span>
        <Toggle label={t.pauseWhenAway} on={away.pauseWhenAway} disabled={away.busy} onToggle={away.togglePause} />
      </div>
      <div class="lo-card lo-rule lo-away-minutes">
        <span class="lo-rule-label">{t.awayMinutes}</span>
        <Stepper
          label={t.awayMinutes}
          downLabel={t.stepDown(t.awayMinutes)}
          upLabel={t.stepUp(t.awayMinutes)}
          value={away.awayMinutes}
          max={30}
          onPropose={away.proposeMinutes}
        />
      </div>
    </Panel>
  );
}

function SystemPanel({
  t,
  draft,
  edit,
  login,
  fullscreen,
  quiet,
  selected,
}: PanelProps & {
  login: { enabled: boolean; busy: boolean; toggle: () => Promise<void> };
  fullscreen: { enabled: boolean; busy: boolean; toggle: () => Promise<void> };
  quiet: Record<QuietPreference, { enabled: boolean; busy: boolean; toggle: () => Promise<void> }>;
}) {
  const languages = LANGUAGES.map((value) => ({ value, label: t.languageLabels[value] }));
  return (
    <Panel tab="system" selected={selected}>
      <div class="lo-card lo-rows">
        <div class="lo-row">
          <span class="lo-row-label">{t.language}</span>
          <Dropdown label={t.language} value={draft.language} options={languages} onSelect={(v) => edit({ language: v as AppSettings["language"] })} />
        </div>
        <div class="lo-row">
          <span class="lo-row-label">{t.launchAtLogin}</span>
          <Toggle label={t.launchAtLogin} on={login.enabled} disabled={login.busy} onToggle={() => void login.toggle()} />
        </div>
        <div class="lo-row">
          <span class="lo-row-label">{t.desktopCountdown}</span>
          <Toggle
            label={t.desktopCountdown}
            on={draft.showDesktopPetCountdown}
            onToggle={() => edit({ showDesktopPetCountdown: !draft.showDesktopPetCountdown })}
          />
        </div>
        <div class="lo-row">
          <span class="lo-row-label">{t.hideForFullscreen}</span>
          <Toggle label={t.hideForFullscreen} on={fullscreen.enabled} disabled={fullscreen.busy} onToggle={() => void fullscreen.toggle()} />
        </div>
        <div class="lo-row">
          <span class="lo-row-label">{t.autoCheckUpdates}</span>
          <Toggle label={t.autoCheckUpdates} on={draft.autoCheckUpdates} onToggle={() => edit({ autoCheckUpdates: !draft.autoCheckUpdates })} />
        </div>
        {QUIET_PREFERENCES.map((key) => (
          <div class="lo-row" key={key}>
            <span class="lo-row-label">{t[key]}</span>
            <Toggle label={t[key]} on={quiet[key].enabled} disabled={quiet[key].busy} onToggle={() => void quiet[key].toggle()} />
          </div>
        ))}
      </div>
      <ApplicationStatus t={t} />
    </Panel>
  );
}

function ApplicationStatus({ t }: { t: MainTexts }) {
  const version = useStore(update.store, (s) => s.currentVersion);
  const available = useStore(update.store, (s) => s.availability);
  useEffect(() => {
    void update.loadCurrentVersion();
    return update.followAvailability();
  }, []);
  const check = () => void requestUpdateCheck(true).catch(ignore);
  return (
    <div class="lo-card lo-app">
      <div class="lo-app-head">
        <div>
          <h2 class="lo-heading">{t.applicationStatus}</h2>
          <p class="lo-app-version">{t.appVersion(version)}</p>
        </div>
        <button type="button" class="lo-round" aria-label={t.checkForUpdates} onClick={check}>
          {t.checkForUpdatesIcon}
        </button>
      </div>
      <div class="lo-app-status" role="status" aria-live="polite" data-status={available ? "available" : "idle"}>
        <span class="lo-app-dot" aria-hidden="true" />
        <span>{available ? t.updateAvailable(available.version) : t.updateIdle}</span>
      </div>
      <button type="button" class="lo-wide" onClick={check}>
        {t.checkForUpdates}
      </button>
    </div>
  );
}
