// A yes-or-no choice kept outside the settings record: read once when its window starts and
// saved at once on each toggle, the save answering what now holds. A failed save keeps the
// old value; a toggle while a read or a save is under way does nothing.
import { createStore, type Store } from "./store";

export interface SwitchState {
  enabled: boolean;
  busy: boolean;
}

export interface StoredSwitch {
  store: Store<SwitchState>;
  load(): Promise<void>;
  toggle(): Promise<void>;
}

export interface SwitchAccess {
  /** Shown until the first read answers, and kept when it fails. */
  initial: boolean;
  read(): Promise<boolean>;
  /** Saves `next` and answers what now holds. */
  write(next: boolean): Promise<boolean>;
}

export function createStoredSwitch({ initial, read, write }: SwitchAccess): StoredSwitch {
  const store = createStore<SwitchState>({ enabled: initial, busy: true });
  return {
    store,
    load: () =>
      read().then(
        (enabled) => store.set({ enabled, busy: false }),
        () => store.set({ busy: false }),
      ),
    async toggle() {
      const { enabled: previous, busy } = store.get();
      if (busy) return;
      store.set({ busy: true });
      try {
        store.set({ enabled: await write(!previous), busy: false });
      } catch {
        store.set({ enabled: previous, busy: false });
      }
    },
  };
}
