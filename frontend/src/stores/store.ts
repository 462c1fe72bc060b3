// Small subscribe/snapshot stores, read by views through useStore.
import { useEffect, useRef, useState } from "preact/hooks";

export interface Store<T extends object> {
  get(): T;
  set(patch: Partial<T>): void;
  subscribe(listener: () => void): () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(patch) {
      let changed = false;
      for (const key of Object.keys(patch) as (keyof T)[]) {
        if (!Object.is(state[key], patch[key])) changed = true;
      }
      if (!changed) return;
      state = { ...state, ...patch };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** Reads one value of a store; the component re-renders only when that value changes. */
export function useStore<T extends object, R>(store: Store<T>, select: (state: T) => R): R {
  const value = select(store.get());
  const latest = useRef({ select, value });
  latest.current = { select, value };
  const [, bump] = useState(0);
  useEffect(() => {
    const check = () => {
      const { select: current, value: seen } = latest.current;
      if (!Object.is(current(store.get()), seen)) bump((n) => n + 1);
    };
    check(); // a change between render and subscription
    return store.subscribe(check);
  }, [store]);
  return value;
}
