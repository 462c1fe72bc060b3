// The page's copy of the persisted settings, kept in step with the back end.
import { errorText, invoke, isNotHosted, type Invoke } from "../bridge/client";
import { createStore, type Store } from "./store";

export const PET_SPECIES = ["tomato", "fox", "kitten", "rabbit", "pupply", "pig"] as const;
export type PetSpecies = (typeof PET_SPECIES)[number];
export type DisplayMode = "menuBar" | "desktop" | "notch";
export type PixelTheme = "tomato" | "native" | "warm" | "neon" | "pink";
export type AppLanguage = "system" | "zh" | "en";

export interface AppSettings {
  focusMinutes: number;
  shortBreakMinutes: number;
  longBreakMinutes: number;
  longBreakInterval: number;
  displayMode: DisplayMode;
  petSpecies: PetSpecies;
  petSpeed: number;
  petOpacity: number;
  showDesktopPetCountdown: boolean;
  notificationsEnabled: boolean;
  autoCheckUpdates: boolean;
  pixelTheme: PixelTheme;
  language: AppLanguage;
}

export interface SettingsStatus {
  isLoading: boolean;
  isSaving: boolean;
  hasLoadedSettings: boolean;
  error: string | null;
}

export type SettingsState = AppSettings & SettingsStatus;

export const DEFAULT_SETTINGS: AppSettings = {
  focusMinutes: 25,
  shortBreakMinutes: 5,
  longBreakMinutes: 15,
  longBreakInterval: 4,
  displayMode: "menuBar",
  petSpecies: "tomato",
  petSpeed: 50,
  petOpacity: 100,
  showDesktopPetCountdown: true,
  notificationsEnabled: true,
  autoCheckUpdates: true,
  pixelTheme: "tomato",
  language: "system",
};

export const SETTINGS_KEYS = Object.keys(DEFAULT_SETTINGS) as (keyof AppSettings)[];

export function isPetSpecies(value: unknown): value is PetSpecies {
  return typeof value === "string" && (PET_SPECIES as readonly string[]).includes(value);
}

/**
 * Normalises a settings record from the back end: retired or unknown species become the
 * tomato, and the fields older back ends did not send get their defaults. Other fields
 * are taken as they come; a field that is absent altogether keeps `base`'s value so that
 * the store never holds holes.
 */
export function normalizeSettings(raw: unknown, base: AppSettings = DEFAULT_SETTINGS): AppSettings {
  const record = (raw !== null && typeof raw === "object" ? raw : {}) as Record<string, unknown>;
  const result = pickSettings(base) as unknown as Record<string, unknown>;
  for (const key of SETTINGS_KEYS) {
    if (record[key] !== undefined) result[key] = record[key];
  }
  result.petSpecies = isPetSpecies(record.petSpecies) ? record.petSpecies : "tomato";
  if (record.language === undefined) result.language = "system";
  if (record.pixelTheme === undefined) result.pixelTheme = "tomato";
  if (record.autoCheckUpdates === undefined) result.autoCheckUpdates = true;
  return result as unknown as AppSettings;
}

export function pickSettings(state: AppSettings): AppSettings {
  const result = {} as Record<string, unknown>;
  for (const key of SETTINGS_KEYS) result[key] = state[key];
  return result as unknown as AppSettings;
}

export interface SettingsStore {
  store: Store<SettingsState>;
  applySettings(record: unknown): void;
  loadSettings(): Promise<void>;
  saveSettings(settings?: AppSettings): Promise<AppSettings | null>;
}

export function createSettingsStore(call: Invoke = invoke): SettingsStore {
  const store = createStore<SettingsState>({
    ...DEFAULT_SETTINGS,
    isLoading: false,
    isSaving: false,
    hasLoadedSettings: false,
    error: null,
  });
  // Saves run one at a time in the order asked; only the newest one's reply counts.
  let saveCounter = 0;
  let lastSave: Promise<unknown> = Promise.resolve();

  const failureText = (error: unknown) => (isNotHosted(error) ? null : errorText(error));

  const applySettings = (record: unknown) => {
    store.set({ ...normalizeSettings(record, store.get()), hasLoadedSettings: true, error: null });
  };

  const loadSettings = async () => {
    store.set({ isLoading: true, error: null });
    try {
      const reply = await call("settings_get");
      store.set({ ...normalizeSettings(reply, store.get()), isLoading: false, hasLoadedSettings: true });
    } catch (error) {
      store.set({ isLoading: false, hasLoadedSettings: true, error: failureText(error) });
    }
  };

  const saveSettings = (settings?: AppSettings): Promise<AppSettings | null> => {
    const number = ++saveCounter;
    store.set({ isSaving: true, error: null });
    const previous = lastSave;
    const run = (async () => {
      await previous.catch(() => undefined);
      try {
        const reply = await call("settings_save", { settings: settings ?? pickSettings(store.get()) });
        const saved = normalizeSettings(reply, store.get());
        if (number === saveCounter) store.set({ ...saved, isSaving: false, hasLoadedSettings: true });
        return saved;
      } catch (error) {
        if (number === saveCounter) store.set({ isSaving: false, error: failureText(error) });
        return null;
      }
    })();
    lastSave = run;
    return run;
  };

  return { store, applySettings, loadSettings, saveSettings };
}

/** The one settings store of this page. */
export const settings = createSettingsStore();
