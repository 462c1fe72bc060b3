// The popover's journey model: camp state, progress and texts from the timer snapshot.
import type { TimerPhase, TimerSnapshot } from "../../stores/timer";
import type { MainTexts } from "../../texts/types";

export type CampState = "idle" | "focus" | "paused" | "rest" | "complete";

/** Seen when a focus period ran out into a counted break; shown for this long. */
export interface CompletionMarker {
  completedAtMs: number;
  completedFocusSessions: number;
}

export const COMPLETE_MS = 5000;
export const CHECKPOINTS = 4;
export const ROUTE_SEGMENTS = 20;

type Phased = Pick<TimerSnapshot, "phase" | "completedFocusSessions">;

/** A completed focus period: focus gave way to a break and the count rose. */
export function detectCompletion(previous: Phased | null, next: Phased, nowMs: number): CompletionMarker | null {
  if (!previous || previous.phase !== "focus") return null;
  if (next.phase !== "shortBreak" && next.phase !== "longBreak") return null;
  if (!(next.completedFocusSessions > previous.completedFocusSessions)) return null;
  return { completedAtMs: nowMs, completedFocusSessions: next.completedFocusSessions };
}

export function isMarkerLive(marker: CompletionMarker | null, nowMs: number): boolean {
  if (!marker) return false;
  const age = nowMs - marker.completedAtMs;
  return age >= 0 && age < COMPLETE_MS;
}

export function campState(
  snapshot: Pick<TimerSnapshot, "phase" | "isPaused">,
  marker: CompletionMarker | null,
  nowMs: number,
): CampState {
  if (isMarkerLive(marker, nowMs)) return "complete";
  if (snapshot.phase === "idle") return "idle";
  if (snapshot.isPaused) return "paused";
  if (snapshot.phase === "focus") return "focus";
  return "rest";
}

/** 0..1 through the phase; 0 when the phase has no length. */
export function progressOf(snapshot: Pick<TimerSnapshot, "remainingSeconds" | "totalSeconds">): number {
  const { remainingSeconds, totalSeconds } = snapshot;
  if (!(totalSeconds > 0)) return 0;
  const p = 1 - remainingSeconds / totalSeconds;
  return Number.isFinite(p) ? Math.min(1, Math.max(0, p)) : 0;
}

export const checkpointOf = (progress: number) => Math.floor(progress * CHECKPOINTS);
export const routeProgressOf = (state: CampState, progress: number) => (state === "complete" ? 1 : progress);
export const filledSegments = (routeProgress: number) => Math.round(routeProgress * ROUTE_SEGMENTS);

/** Horizontal centre of the pet on the route: kept 4.5 px inside both ends. */
export function petLeft(routeProgress: number): string {
  const e = routeProgress;
  const px = Math.round(4.5 * (1 - 2 * e) * 1000) / 1000;
  return `calc(${Math.round(e * 100000) / 1000}% ${px < 0 ? "-" : "+"} ${Math.abs(px)}px)`;
}

export type PrimaryAction = { command: "timer_pause" | "timer_resume" | "timer_start"; label: "pause" | "resume" | "start" };

export function primaryAction(snapshot: Pick<TimerSnapshot, "isRunning" | "isPaused">): PrimaryAction {
  if (snapshot.isRunning) return { command: "timer_pause", label: "pause" };
  if (snapshot.isPaused) return { command: "timer_resume", label: "resume" };
  return { command: "timer_start", label: "start" };
}

export function phaseName(t: MainTexts, phase: TimerPhase | string): string {
  switch (phase) {
    case "focus":
      return t.focus;
    case "shortBreak":
      return t.shortBreak;
    case "longBreak":
      return t.longBreak;
    default:
      return t.ready;
  }
}

export const PET_ANIMATION: Record<CampState, string> = {
  focus: "walk",
  rest: "sleep",
  complete: "happy",
  idle: "idle",
  paused: "idle",
};

export interface CampTexts {
  title: string;
  subtitle: string;
  tag: string;
  message: string;
  note: string;
}

export function campTexts(
  t: MainTexts,
  state: CampState,
  phase: TimerPhase | string,
  progress: number,
  todaySessions: number,
): CampTexts {
  const note = state === "complete" ? t.campCompleteNote : t.campPhaseNote(phaseName(t, phase), todaySessions);
  switch (state) {
    case "idle":
      return { title: t.newJourney, subtitle: t.campIdleSubtitle, tag: t.campReady, message: t.campIdleMessage, note };
    case "focus":
      return {
        title: t.focusCampTitle,
        subtitle: t.campFocusSubtitle,
        tag: t.campCheckpoint(checkpointOf(progress), CHECKPOINTS),
        message: t.campFocusMessage(Math.round(progress * 100)),
        note,
      };
    case "paused":
      return { title: t.campPausedTitle, subtitle: t.campPausedSubtitle, tag: t.campPaused, message: t.campPausedMessage, note };
    case "rest":
      return { title: t.restCampTitle, subtitle: t.campRestSubtitle, tag: t.campRecover, message: t.campRestMessage, note };
    case "complete":
      return {
        title: t.campCompleteTitle,
        subtitle: t.campCompleteSubtitle,
        tag: t.campComplete,
        message: t.campCompleteMessage,
        note,
      };
  }
}
