// What the notch pet does: the timer decides, a click cheers, a long pause sends it to sleep.
import type { PetBehavior } from "../../pet/sprites";
import type { TimerSnapshot } from "../../stores/timer";

export const HAPPY_MS = 1400;
export const EAT_MS = 1400;
export const IDLE_AFTER_MS = 90_000;

export interface PetBehaviorState {
  baseBehavior: PetBehavior;
  behavior: PetBehavior;
  happyUntil: number;
}

export interface PetBehaviorStore {
  get(): PetBehaviorState;
  setBehavior(behavior: PetBehavior): void;
  triggerHappy(): void;
  settleHappy(): void;
}

/** `now` is wall-clock milliseconds. */
export function createPetBehaviorStore(now: () => number = Date.now): PetBehaviorStore {
  const state: PetBehaviorState = { baseBehavior: "idle", behavior: "idle", happyUntil: 0 };
  return {
    get: () => ({ ...state }),
    setBehavior(behavior) {
      state.baseBehavior = behavior;
      state.behavior = now() < state.happyUntil ? "happy" : behavior;
    },
    triggerHappy() {
      state.behavior = "happy";
      state.happyUntil = now() + HAPPY_MS;
    },
    settleHappy() {
      if (state.behavior === "happy" && now() >= state.happyUntil) {
        state.behavior = state.baseBehavior;
        state.happyUntil = 0;
      }
    },
  };
}

export type TimerInputs = Pick<TimerSnapshot, "phase" | "isRunning" | "isPaused" | "completedFocusSessions">;

export function behaviorFromTimer(timer: TimerInputs, lastCount: number, idle: boolean): PetBehavior {
  if (timer.completedFocusSessions > lastCount) return "eat";
  if (timer.phase === "shortBreak" || timer.phase === "longBreak") return "happy";
  if (timer.phase === "focus") return timer.isRunning && !timer.isPaused ? "walk" : "idle";
  return idle ? "sleep" : "idle";
}

/**
 * Turns timer changes into behaviours. A completed focus period eats for 1.4 s, then the
 * behaviour is computed again (normally the break's "happy"); new inputs cancel that step.
 */
export function createTimerFollower(store: PetBehaviorStore, initialCount: number | null) {
  let lastCount = initialCount;
  let pending: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (pending !== null) clearTimeout(pending);
    pending = null;
  };
  return {
    update(timer: TimerInputs, idle: boolean) {
      cancel();
      // Counted from the first snapshot seen when the view began before the timer was known,
      // so that periods completed before this page existed are not eaten again.
      const seen = lastCount ?? timer.completedFocusSessions;
      const behavior = behaviorFromTimer(timer, seen, idle);
      store.setBehavior(behavior);
      lastCount = timer.completedFocusSessions;
      if (behavior === "eat") {
        pending = setTimeout(() => {
          pending = null;
          store.setBehavior(behaviorFromTimer(timer, timer.completedFocusSessions, idle));
        }, EAT_MS);
      }
    },
    cancel,
  };
}

const ACTIVITY_EVENTS = ["pointerdown", "pointermove", "keydown", "focus"] as const;

/** Reports idle after 90 s without pointer, key or focus activity; starts not idle. */
export function watchIdle(onChange: (idle: boolean) => void, target: EventTarget = window, afterMs = IDLE_AFTER_MS): () => void {
  let idle = false;
  let timer: ReturnType<typeof setTimeout>;
  const arm = () => {
    timer = setTimeout(() => {
      idle = true;
      onChange(true);
    }, afterMs);
  };
  const activity = () => {
    clearTimeout(timer);
    if (idle) {
      idle = false;
      onChange(false);
    }
    arm();
  };
  for (const name of ACTIVITY_EVENTS) target.addEventListener(name, activity, true);
  arm();
  return () => {
    clearTimeout(timer);
    for (const name of ACTIVITY_EVENTS) target.removeEventListener(name, activity, true);
  };
}
