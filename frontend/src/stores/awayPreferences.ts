// Pausing while away: two preferences kept outside the settings record, read when the
// settings window starts and saved at once by their own command, which answers what now
// holds. A failed save keeps the old values.
import { invoke, type Invoke } from "../bridge/client";
import { createStore, type Store } from "./store";

export interface AwayPreferences {
  pauseWhenAway: boolean;
  awayMinutes: number;
}

export const AWAY_DEFAULTS: AwayPreferences = { pauseWhenAway: true, awayMinutes: 3 };
export const AWAY_MINUTES_MIN = 1;
export const AWAY_MINUTES_MAX = 30;

/** A reply as stored preferences; anything malformed reads as the defaults, key by key. */
export function awayPreferencesOf(reply: unknown): AwayPreferences {
  const r = (typeof reply === "object" && reply !== null ? reply : {}) as Record<string, unknown>;
  const minutes = r.awayMinutes;
  return {
    pauseWhenAway: typeof r.pauseWhenAway === "boolean" ? r.pauseWhenAway : AWAY_DEFAULTS.pauseWhenAway,
    awayMinutes:
      typeof minutes === "number" && Number.isInteger(minutes) && minutes >= AWAY_MINUTES_MIN && minutes <= AWAY_MINUTES_MAX
        ? minutes
        : AWAY_DEFAULTS.awayMinutes,
  };
}

/** What the stepper proposes (a number, or the text typed) as whole minutes in range; null for nothing usable. */
export function clampAwayMinutes(value: number | string): number | null {
  const n = typeof value === "number" ? value : value.trim() === "" ? NaN : Number(value);
  if (!Number.isFinite(n)) return null;
  return Math.min(AWAY_MINUTES_MAX, Math.max(AWAY_MINUTES_MIN, Math.round(n)));
}

export type AwayState = AwayPreferences & { busy: boolean };

export interface AwayPreferencesControl {
  store: Store<AwayState>;
  load(): Promise<void>;
  togglePause(): void;
  proposeMinutes(value: number | string): void;
}

export function createAwayPreferences(call: Invoke = invoke): AwayPreferencesControl {
  const store = createStore<AwayState>({ ...AWAY_DEFAULTS, busy: true });
  const save = async (patch: Partial<AwayPreferences>) => {
    const previous = store.get();
    store.set({ ...patch, busy: true });
    try {
      store.set({ ...awayPreferencesOf(await call("away_preferences_set", { ...patch })), busy: false });
    } catch {
      store.set({ ...previous, busy: false });
    }
  };
  return {
    store,
    load: () =>
      call("away_preferences_get").then(
        (reply) => store.set({ ...awayPreferencesOf(reply), busy: false }),
        () => store.set({ busy: false }),
      ),
    togglePause: () => void save({ pauseWhenAway: !store.get().pauseWhenAway }),
    proposeMinutes(value) {
      const minutes = clampAwayMinutes(value);
      if (minutes !== null && minutes !== store.get().awayMinutes) void save({ awayMinutes: minutes });
    },
  };
}
