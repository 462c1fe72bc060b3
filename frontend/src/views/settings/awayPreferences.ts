// Pausing while away: two preferences kept outside the settings record, read when the view
// starts and saved at once by their own command, which answers what now holds. A failed
// save keeps the old values.
import { useEffect, useRef, useState } from "preact/hooks";
import { invoke, type Invoke } from "../../bridge/client";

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

export function useAwayPreferences(call: Invoke = invoke) {
  const [state, setState] = useState({ ...AWAY_DEFAULTS, busy: true });
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    call("away_preferences_get").then(
      (reply) => live.current && setState({ ...awayPreferencesOf(reply), busy: false }),
      () => live.current && setState((s) => ({ ...s, busy: false })),
    );
    return () => {
      live.current = false;
    };
  }, []);
  const store = async (patch: Partial<AwayPreferences>) => {
    const previous = state;
    setState({ ...previous, ...patch, busy: true });
    try {
      const saved = awayPreferencesOf(await call("away_preferences_set", { ...patch }));
      if (live.current) setState({ ...saved, busy: false });
    } catch {
      if (live.current) setState({ ...previous, busy: false });
    }
  };
  return {
    ...state,
    togglePause: () => void store({ pauseWhenAway: !state.pauseWhenAway }),
    proposeMinutes: (value: number | string) => {
      const minutes = clampAwayMinutes(value);
      if (minutes !== null && minutes !== state.awayMinutes) void store({ awayMinutes: minutes });
    },
  };
}
