// The update flow's state machine: check, download and install, restart. Each operation
// runs at most once at a time (asking again returns the running one), and a check never
// starts while a download or the restart is under way.
import { type Store } from "../stores/store";
import { type UpdateState } from "./store";
import { type UpdateAdapter } from "./adapter";
import { classifyUpdateError } from "./classify";

export interface UpdateController {
  state(): UpdateState;
  /** Runs on every state change and whenever an operation has ended. */
  subscribe(listener: () => void): () => void;
  /** True while a check, a download or a restart runs. */
  isBusy(): boolean;
  loadCurrentVersion(): Promise<void>;
  /** A check that offers what it finds. */
  checkNow(): Promise<void>;
  /** A check that only records what it finds. */
  checkAutomatically(): Promise<void>;
  downloadAndInstall(): Promise<void>;
  restart(): Promise<void>;
  retry(): Promise<void>;
  dismissPrompt(): void;
  showPrompt(): void;
}

const done = Promise.resolve();

export function createUpdateController(adapter: UpdateAdapter, store: Store<UpdateState>): UpdateController {
  let checking: Promise<void> | null = null;
  let downloading: Promise<void> | null = null;
  let restarting: Promise<void> | null = null;
  const ended = new Set<() => void>();

  const get = () => store.get();
  const set = (patch: Partial<UpdateState>) => store.set(patch);
  const notifyEnded = () => {
    for (const listener of [...ended]) listener();
  };

  /** Runs an operation; `clear` forgets it as the running one once it has settled. */
  const track = (run: () => Promise<void>, clear: () => void): Promise<void> =>
    run().finally(() => {
      clear();
      notifyEnded();
    });

  const check = (offer: boolean): Promise<void> => {
    if (checking) return checking;
    if (downloading || restarting) return done;
    set({ status: "checking", error: null, progress: null, prompt: null });
    checking = track(
      async () => {
        try {
          const found = await adapter.checkForUpdate();
          if (!found) {
            set({ status: "upToDate", availableUpdate: null });
          } else {
            set({
              status: "available",
              availableUpdate: found,
              currentVersion: found.currentVersion || get().currentVersion,
              prompt: offer ? "available" : null,
            });
          }
        } catch (error) {
          set({ status: "error", error: classifyUpdateError("check", error) });
        }
      },
      () => (checking = null),
    );
    return checking;
  };

  const downloadAndInstall = (): Promise<void> => {
    if (downloading) return downloading;
    const { status, availableUpdate } = get();
    if (status !== "available" || !availableUpdate) return done;
    set({ status: "downloading", error: null, prompt: null, progress: { downloadedBytes: 0, totalBytes: null, percent: null } });
    downloading = track(
      async () => {
        try {
          await adapter.downloadAndInstall((progress) => set({ progress }));
          set({ status: "readyToRestart", prompt: "restart" });
        } catch (error) {
          set({ status: "error", error: classifyUpdateError("download", error) });
        }
      },
      () => (downloading = null),
    );
    return downloading;
  };

  const restart = (): Promise<void> => {
    if (restarting) return restarting;
    const { status, error } = get();
    if (status !== "readyToRestart" && error?.retryAction !== "restart") return done;
    set({ status: "relaunching", error: null, prompt: null });
    restarting = track(
      async () => {
        try {
          await adapter.restart();
        } catch (failure) {
          set({ status: "error", error: classifyUpdateError("restart", failure) });
        }
      },
      () => (restarting = null),
    );
    return restarting;
  };

  return {
    state: get,
    subscribe(listener) {
      const stop = store.subscribe(listener);
      ended.add(listener);
      return () => {
        stop();
        ended.delete(listener);
      };
    },
    isBusy: () => checking !== null || downloading !== null || restarting !== null,
    async loadCurrentVersion() {
      try {
        const version = await adapter.currentVersion();
        if (typeof version === "string" && version !== "") set({ currentVersion: version });
      } catch {
        // The version stays unknown ("—").
      }
    },
    checkNow: () => check(true),
    checkAutomatically: () => check(false),
    downloadAndInstall,
    restart,
    retry: () => (get().error?.retryAction === "restart" ? restart() : check(true)),
    dismissPrompt: () => set({ prompt: null }),
    showPrompt() {
      const { status } = get();
      if (status === "available") set({ prompt: "available" });
      else if (status === "readyToRestart") set({ prompt: "restart" });
    },
  };
}
