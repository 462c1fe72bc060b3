// The line "Paused while you were away · 12 min": the back end's own words (its text table),
// shown while the away pause stands, until the person does anything with the timer.
import { useEffect, useState } from "preact/hooks";
import { follow, invoke, type Invoke, type Listen } from "../../bridge/client";
import NATIVE from "../../texts/native.json";
import type { Language } from "../../texts/types";

export const AWAY_NOTICE_EVENT = "away:notice";

export function awayLine(language: Language, minutes: number): string {
  return NATIVE[language].awayPausedLine.replace("{minutes}", String(minutes));
}

/** The minutes of a notice payload ({minutes}); null for none or anything malformed. */
export function noticeMinutes(payload: unknown): number | null {
  if (typeof payload !== "object" || payload === null) return null;
  const minutes = (payload as { minutes?: unknown }).minutes;
  return typeof minutes === "number" && Number.isInteger(minutes) && minutes > 0 ? minutes : null;
}

/** Follows the notice for the lifetime of a view: asked for once subscribed, then every change. */
export function useAwayNotice(deps: { call?: Invoke; listen?: Listen } = {}): number | null {
  const [minutes, setMinutes] = useState<number | null>(null);
  useEffect(() => {
    let tornDown = false;
    const ask = () =>
      (deps.call ?? invoke)("away_notice_get").then(
        (reply) => !tornDown && setMinutes(noticeMinutes(reply)),
        () => undefined,
      );
    const stop = follow(AWAY_NOTICE_EVENT, (payload) => setMinutes(noticeMinutes(payload)), {
      listen: deps.listen,
      onSubscribed: ask,
      onFailed: ask,
    });
    return () => {
      tornDown = true;
      stop();
    };
  }, []);
  return minutes;
}
