// Asking the back end for an update check: at once when the person asks, and automatically
// once, 10 s after the saved settings allow it, at most once a day. The update page runs the
// check itself and records when an automatic one completed.
import { invoke } from "../bridge/client";
import { settings as pageSettings, type SettingsState } from "../stores/settings";
import type { Store } from "../stores/store";

/** Local storage key (shared by all pages) of the last completed automatic check. */
export const LAST_AUTOMATIC_CHECK_KEY = "tandlet:lastAutomaticCheckAt";

export const AUTOMATIC_CHECK_INTERVAL_MS = 86_400_000;
export const AUTOMATIC_CHECK_DELAY_MS = 10_000;

export const requestUpdateCheck = (manual: boolean) => invoke("update_open", { manual });

/** Due when never checked or the last automatic check is at least a day old. */
export function isAutomaticCheckDue(lastCheckAt: number | null, nowMs: number): boolean {
  return lastCheckAt === null || nowMs - lastCheckAt >= AUTOMATIC_CHECK_INTERVAL_MS;
}

export interface AutomaticCheckDeps {
  lastCheckAt: () => number | null;
  now: () => number;
  request: () => Promise<unknown>;
}

type CheckInputs = Pick<SettingsState, "hasLoadedSettings" | "autoCheckUpdates">;

/**
 * Schedules one automatic check 10 s out when the saved settings have loaded, allow it and it
 * is due. Returns the cancel for when the inputs change or the page ends.
 */
export function scheduleAutomaticCheck(inputs: CheckInputs, deps: AutomaticCheckDeps): () => void {
  if (!inputs.hasLoadedSettings || !inputs.autoCheckUpdates) return () => undefined;
  if (!isAutomaticCheckDue(deps.lastCheckAt(), deps.now())) return () => undefined;
  const id = setTimeout(() => void deps.request().catch(() => undefined), AUTOMATIC_CHECK_DELAY_MS);
  return () => clearTimeout(id);
}

/**
 * Follows the saved settings: each time whether they have loaded or allow automatic checks
 * changes, the pending check is dropped and a new one scheduled. Edits not yet saved do not
 * count. Returns the stop.
 */
export function followAutomaticChecks(
  settings: Store<SettingsState> = pageSettings.store,
  deps: AutomaticCheckDeps = { lastCheckAt: () => readLastAutomaticCheck(), now: Date.now, request: () => requestUpdateCheck(false) },
): () => void {
  let seen: CheckInputs | null = null;
  let cancel: () => void = () => undefined;
  const reschedule = () => {
    const { hasLoadedSettings, autoCheckUpdates } = settings.get();
    if (seen?.hasLoadedSettings === hasLoadedSettings && seen.autoCheckUpdates === autoCheckUpdates) return;
    seen = { hasLoadedSettings, autoCheckUpdates };
    cancel();
    cancel = scheduleAutomaticCheck(seen, deps);
  };
  reschedule();
  const unsubscribe = settings.subscribe(reschedule);
  return () => {
    unsubscribe();
    cancel();
  };
}

/** The time of the last completed automatic check in ms, or null for never (missing or unusable). */
export function readLastAutomaticCheck(storage: Pick<Storage, "getItem"> | null = safeStorage()): number | null {
  let raw: string | null = null;
  try {
    raw = storage?.getItem(LAST_AUTOMATIC_CHECK_KEY) ?? null;
  } catch {
    return null;
  }
  if (raw === null || raw.trim() === "") return null;
  const value = Number(raw);
  return Number.isFinite(value) && value >= 0 ? value : null;
}

export function writeLastAutomaticCheck(at: number, storage: Pick<Storage, "setItem"> | null = safeStorage()): void {
  try {
    storage?.setItem(LAST_AUTOMATIC_CHECK_KEY, String(at));
  } catch {
    // Storage refused (private mode, quota): the next page start simply checks again.
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}
