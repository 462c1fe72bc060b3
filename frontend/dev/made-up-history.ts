// The made-up focus history the development server's back end starts with: repeatable
// sessions over the past months, written into the in-memory back end's real history (with
// focus_session_save) so that its own statistics answer the activity page.
import { addDays, localDateKey } from "../src/format/date";

export interface MadeUpSession {
  startedAt: string;
  endedAt: string;
  durationSeconds: number;
}

/** "rich" (a long current streak, two tied peak start hours, some badges earned), "empty", or anything else for the default. */
export type HistoryKind = "default" | "rich" | "empty";

const pad = (n: number) => String(n).padStart(2, "0");

/** The local time of `date` with its offset, as the history stores instants. */
export function localInstant(date: Date): string {
  const offset = -date.getTimezoneOffset();
  const sign = offset < 0 ? "-" : "+";
  const time = `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
  return `${localDateKey(date)}T${time}${sign}${pad(Math.floor(Math.abs(offset) / 60))}:${pad(Math.abs(offset) % 60)}`;
}

/** A session of `seconds` that starts on `day` at `hour`, the `index`th of that day. */
function session(day: Date, hour: number, index: number, seconds: number): MadeUpSession {
  const start = new Date(day.getFullYear(), day.getMonth(), day.getDate(), hour, (index * 7) % 60);
  return { startedAt: localInstant(start), endedAt: localInstant(new Date(start.getTime() + seconds * 1000)), durationSeconds: seconds };
}

/** A repeatable pseudo-random sequence in [0, 1). */
function sequence(seed: number) {
  return () => (seed = (seed * 16807) % 2147483647) / 2147483647;
}

export function madeUpSessions(kind: HistoryKind, today: Date = new Date()): MadeUpSession[] {
  if (kind === "empty") return [];
  return kind === "rich" ? richSessions(today) : defaultSessions(today);
}

/** Most of the last hundred days one to four 25-minute sessions, some days off, none today. */
function defaultSessions(today: Date): MadeUpSession[] {
  const random = sequence(7);
  const sessions: MadeUpSession[] = [];
  for (let back = 100; back >= 1; back--) {
    if (random() < 0.3) continue;
    const count = 1 + Math.floor(random() * 4);
    const hours = Array.from({ length: count }, () => 8 + Math.floor(random() * 10));
    const day = addDays(today, -back);
    hours.forEach((hour, i) => sessions.push(session(day, hour, i, 1500)));
  }
  return sessions;
}

/** A 40-day current streak ending today; before it, gaps now and then; every ninth day short. */
function richSessions(today: Date): MadeUpSession[] {
  const random = sequence(11);
  const sessions: MadeUpSession[] = [];
  for (let back = 200; back >= 0; back--) {
    if (back > 40 && random() < 0.22) continue;
    const count = back === 0 ? 3 : 1 + Math.floor(random() * (back % 7 === 3 ? 2 : 5));
    const hours = Array.from({ length: count }, (_, i) => (i === 0 ? (back % 2 ? 9 : 14) : 7 + Math.floor(random() * 15)));
    const lengths = Array.from({ length: count }, () => (random() < 0.6 ? 1500 : 3000));
    const day = addDays(today, -back);
    hours.forEach((hour, i) => sessions.push(session(day, hour, i, back % 9 === 5 ? Math.round(1200 / count) : lengths[i])));
  }
  return sessions;
}
