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

/**
 * Follows the live timer: every tick goes to the store, then, once the subscription is in
 * place (or has failed), the current state is asked for once. `onReady` runs after the
 * first snapshot or failed query. Returns the teardown; later replies are dropped.
 */
export function startTimerSubscription(
  onReady: () => void,
  deps: { timer?: TimerStore; call?: Invoke; listen?: Listen } = {},
): () => void {
  const target = deps.timer ?? timer;
  const call = deps.call ?? invoke;
  let tornDown = false;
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
  const stop = follow(
    "timer:tick",
    (payload) => {
      target.setSnapshot(payload);
      onReady();
    },
    { listen: deps.listen ?? listen, onSubscribed: queryState, onFailed: queryState },
  );
  return () => {
    tornDown = true;
    stop();
  };
}

/** Starts the timer subscription for the lifetime of a view; yields the "ready" flag. */
export function useTimerSubscription(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => startTimerSubscription(() => setReady(true)), []);
  return ready;
}
