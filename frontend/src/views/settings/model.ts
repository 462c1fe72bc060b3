// The loadout's rules: duration limits, presets and the choices offered.
import { type AppLanguage, type AppSettings, type DisplayMode, PET_SPECIES, type PetSpecies, type PixelTheme } from "../../stores/settings";
import type { MainTexts } from "../../texts/types";

export type DurationField = "focusMinutes" | "shortBreakMinutes" | "longBreakMinutes" | "longBreakInterval";

export const DURATIONS: readonly { field: DurationField; label: keyof MainTexts; max: number }[] = [
  { field: "focusMinutes", label: "focusDuration", max: 180 },
  { field: "shortBreakMinutes", label: "shortBreakDuration", max: 60 },
  { field: "longBreakMinutes", label: "longBreakDuration", max: 120 },
  { field: "longBreakInterval", label: "longBreakInterval", max: 12 },
];

/**
 * Stores max(1, min(limit, v)); empty, zero or unreadable input counts as 1. Fractions are
 * cut to whole numbers: the back end accepts only integers and would refuse the whole save.
 */
export function clampDuration(value: number | string, max: number): number {
  const n = typeof value === "number" ? value : value.trim() === "" ? NaN : Number(value);
  if (!Number.isFinite(n)) return 1;
  return Math.max(1, Math.min(max, Math.trunc(n)));
}

export type DurationSet = Pick<AppSettings, DurationField>;

export const PRESETS: readonly { id: "classic" | "deep"; label: keyof MainTexts; set: DurationSet }[] = [
  { id: "classic", label: "classicFocus", set: { focusMinutes: 25, shortBreakMinutes: 5, longBreakMinutes: 15, longBreakInterval: 4 } },
  { id: "deep", label: "deepFocus", set: { focusMinutes: 50, shortBreakMinutes: 10, longBreakMinutes: 30, longBreakInterval: 3 } },
];

/** The preset the four durations match exactly, or "custom". */
export function activePreset(draft: DurationSet): "classic" | "deep" | "custom" {
  const match = PRESETS.find(({ set }) => DURATIONS.every(({ field }) => draft[field] === set[field]));
  return match ? match.id : "custom";
}

/** In the order the picker shows them: the store's own list. */
export const PETS: readonly PetSpecies[] = PET_SPECIES;

/** In swatch order; the labels are in the text tables. */
export const THEMES: readonly { value: PixelTheme; swatch: string }[] = [
  { value: "tomato", swatch: "#f25639" },
  { value: "native", swatch: "#34c759" },
  { value: "warm", swatch: "#ff7800" },
  { value: "neon", swatch: "#05d9e8" },
  { value: "pink", swatch: "#c6357c" },
];

/** Notch mode exists but is not offered here. */
export const HABITATS: readonly { value: DisplayMode; icon: string; label: keyof MainTexts }[] = [
  { value: "menuBar", icon: "▰", label: "menuBarMode" },
  { value: "desktop", icon: "▣", label: "desktopMode" },
];

/** In menu order; the labels are in the text tables. */
export const LANGUAGES: readonly AppLanguage[] = ["system", "zh", "en"];

export function modeLabel(t: MainTexts, mode: string): string {
  return mode === "desktop" ? t.desktopMode : mode === "notch" ? t.notchMode : t.menuBarMode;
}

/** The theme's label, or the raw value for a theme the tables do not know. */
export function themeLabel(t: MainTexts, theme: string): string {
  return Object.prototype.hasOwnProperty.call(t.themeLabels, theme) ? t.themeLabels[theme as PixelTheme] : theme;
}
