// The quiet focus preferences: keys of their own, read and saved at once through one pair of
// commands. A reply without the key reads as its default.
import { invoke, type Invoke } from "../bridge/client";
import { createStoredSwitch, type StoredSwitch } from "./storedSwitch";

export type QuietPreference = "quietFocus" | "pauseMusic" | "playSounds";
export const QUIET_PREFERENCES: readonly QuietPreference[] = ["quietFocus", "pauseMusic", "playSounds"];
export const QUIET_DEFAULTS: Record<QuietPreference, boolean> = { quietFocus: false, pauseMusic: false, playSounds: true };

export function createQuietPreference(key: QuietPreference, call: Invoke = invoke): StoredSwitch {
  const fallback = QUIET_DEFAULTS[key];
  const stored = (answer: Record<string, unknown> | null) =>
    typeof answer?.[key] === "boolean" ? (answer[key] as boolean) : fallback;
  return createStoredSwitch({
    initial: fallback,
    read: async () => stored(await call<Record<string, unknown>>("quiet_focus_get")),
    write: async (next) => stored(await call<Record<string, unknown>>("quiet_focus_set", { [key]: next })),
  });
}
