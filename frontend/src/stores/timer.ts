// The page's copy of the timer, fed by timer:tick and timer_get_state.
import { useEffect, useState } from "preact/hooks";
import { follow, invoke, type Invoke, type Listen, listen } from "../bridge/client";
import { createStore, type Store } from "./store";

export type TimerPhase = "idle" | "focus" | "shortBreak" | "longBreak";

export interface TimerSnapshot {
  phase: TimerPhase;
  remainingSeconds: number;
  totalSeconds: number;
  completedFocusSessions: number;
  isRunning: boolean;
  isPaused: boolean;
}

export const DEFAULT_SNAPSHOT: TimerSnapshot = {
  phase: "idle",
  remainingSeconds: 1500,
  totalSeconds: 1500,
  completedFocusSessions: 0,
  isRunning: false,
  isPaused: false,
};

const SNAPSHOT_KEYS = Object.keys(DEFAULT_SNAPSHOT) as (keyof TimerSnapshot)[];

export interface TimerStore {
  store: Store<TimerSnapshot>;
  setSnapshot(snapshot: unknown): void;
}

export function createTimerStore(): TimerStore {
  const store = createStore<TimerSnapshot>({ ...DEFAULT_SNAPSHOT });
  return {
    store,
    setSnapshot(snapshot) {
      if (snapshot === null || typeof snapshot !== "object") return;
      const record = snapshot as Record<string, unknown>;
      const patch: Record<string, unknown> = {};
      for (const key of SNAPSHOT_KEYS) if (record[key] !== undefined) patch[key] = record[key];
      store.set(patch as Partial<TimerSnapshot>);
    },
  };
}

/** The one timer store of this page. */
export const timer = createTimerStore();

/** Whether a page needs the live timer now, and word when that changes. */
export interface TimerDemand {
  active(): boolean;
  subscribe(listener: () => void): () => void;
}

/** The live timer is needed while the page's window is shown. */
export function whileShown(): TimerDemand {
  return {
    active: () => typeof document === "undefined" || document.visibilityState === "visible",
    subscribe(listener) {
      if (typeof document === "undefined") return () => undefined;
      document.addEventListener("visibilitychange", listener);
      return () => document.removeEventListener("visibilitychange", listener);
    },
  };
}

/**
 * Follows the live timer while `demand` is active (by default: while the window is shown):
 * every tick goes to the store, and once the subscription is in place (or has failed) the
 * current state is asked for, so a page shown again never keeps a stale time. While the
 * demand is off the page does not listen to ticks at all; it still asks for the state once
 * at start. `onReady` runs after every snapshot or failed query. Returns the teardown;
 * later replies are dropped.
 */
export function startTimerSubscription(
  onReady: () => void,
  deps: { timer?: TimerStore; call?: Invoke; listen?: Listen; demand?: TimerDemand } = {},
): () => void {
  const target = deps.timer ?? timer;
  const call = deps.call ?? invoke;
  const demand = deps.demand ?? whileShown();
  let tornDown = false;
  let stopTicks: (() => void) | null = null;
  const queryState = () => {
    call("timer_get_state").then(
      (snapshot) => {
        if (tornDown) return;
        target.setSnapshot(snapshot);
        onReady();
      },
      () => {
        if (!tornDown) onReady();
      },
    );
  };
  const followTicks = () =>
    follow(
      "timer:tick",
      (payload) => {
        target.setSnapshot(payload);
        onReady();
      },
      { listen: deps.listen ?? listen, onSubscribed: queryState, onFailed: queryState },
    );
  const update = () => {
    if (tornDown) return;
    if (demand.active()) {
      if (!stopTicks) stopTicks = followTicks();
    } else if (stopTicks) {
      stopTicks();
      stopTicks = null;
    }
  };
  update();
  if (!stopTicks) queryState();
  const stopDemand = demand.subscribe(update);
  return () => {
    tornDown = true;
    stopDemand();
    stopTicks?.();
    stopTicks = null;
  };
}

/** Starts the timer subscription for the lifetime of a view; yields the "ready" flag. */
export function useTimerSubscription(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => startTimerSubscription(() => setReady(true)), []);
  return ready;
}
