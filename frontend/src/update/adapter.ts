// The page's only way to the updater: checks, downloads with progress and the relaunch,
// over the bridge facilities. Every failure leaves here tagged with the operation that
// failed so that the classifier can tell a failed download from a failed check.
import { invoke, isNotHosted, type Invoke, type Listen, listen } from "../bridge/client";
import { PACKAGED_VERSION, type UpdateProgress, type UpdateRecord } from "./store";

export const CHECK_TIMEOUT_MS = 15_000;
export const DOWNLOAD_TIMEOUT_MS = 300_000;
export const NO_CHECKED_UPDATE_MESSAGE = "No checked update is available";

export type UpdateOperation = "check" | "download" | "install" | "restart";

/** A failure of one updater operation; `cause` is what the updater itself reported. */
export class UpdateOperationError extends Error {
  constructor(
    readonly operation: UpdateOperation,
    readonly cause: unknown,
  ) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = "UpdateOperationError";
  }
}

export interface UpdateAdapter {
  currentVersion(): Promise<string>;
  /** The offered update, or null when the running version is the newest. */
  checkForUpdate(): Promise<UpdateRecord | null>;
  downloadAndInstall(report: (progress: UpdateProgress) => void): Promise<void>;
  restart(): Promise<void>;
}

/** What updater:check answers when an update exists; `rid` names the held handle. */
interface UpdateHandle {
  rid: number;
  currentVersion?: unknown;
  version?: unknown;
  date?: unknown;
  body?: unknown;
}

interface ProgressEvent {
  rid?: unknown;
  event?: unknown;
  contentLength?: unknown;
  chunkLength?: unknown;
}

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);
const count = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null);

/** Folds one progress event into the running count; null for an event it does not know. */
export function foldProgress(state: UpdateProgress, payload: ProgressEvent): UpdateProgress | null {
  let { downloadedBytes, totalBytes } = state;
  if (payload.event === "Started") {
    totalBytes = count(payload.contentLength);
    downloadedBytes = 0;
  } else if (payload.event === "Progress") {
    downloadedBytes += count(payload.chunkLength) ?? 0;
  } else if (payload.event === "Finished") {
    return { downloadedBytes, totalBytes, percent: totalBytes !== null ? 99 : null };
  } else {
    return null;
  }
  // Never 100 before the install has finished: the restart offer is what says "done".
  const percent = totalBytes !== null && totalBytes > 0 ? Math.min(99, Math.round((downloadedBytes / totalBytes) * 100)) : null;
  return { downloadedBytes, totalBytes, percent };
}

export function createUpdateAdapter(deps: { call?: Invoke; listen?: Listen } = {}): UpdateAdapter {
  const call = deps.call ?? invoke;
  const subscribe = deps.listen ?? listen;
  let held: number | null = null;

  const release = async () => {
    const rid = held;
    held = null;
    if (rid === null) return;
    try {
      await call("updater:close", { rid });
    } catch {
      // A handle the back end no longer knows is as good as closed.
    }
  };

  return {
    async currentVersion() {
      try {
        return await call<string>("app:version");
      } catch (error) {
        if (isNotHosted(error)) return PACKAGED_VERSION;
        throw error;
      }
    },

    async checkForUpdate() {
      await release();
      let handle: UpdateHandle | null;
      try {
        handle = await call<UpdateHandle | null>("updater:check", { timeoutMs: CHECK_TIMEOUT_MS });
      } catch (error) {
        throw new UpdateOperationError("check", error);
      }
      if (handle === null || typeof handle !== "object") return null;
      held = typeof handle.rid === "number" ? handle.rid : null;
      return {
        currentVersion: text(handle.currentVersion) ?? "",
        version: text(handle.version) ?? "",
        date: text(handle.date),
        notes: text(handle.body),
      };
    },

    async downloadAndInstall(report) {
      const rid = held;
      if (rid === null) throw new UpdateOperationError("download", new Error(NO_CHECKED_UPDATE_MESSAGE));
      let progress: UpdateProgress = { downloadedBytes: 0, totalBytes: null, percent: null };
      let unlisten: (() => void) | null = null;
      try {
        // Listen before starting: the first events can arrive before the command's reply.
        unlisten = await subscribe("updater:progress", (payload) => {
          const event = (payload ?? {}) as ProgressEvent;
          if (event.rid !== undefined && event.rid !== rid) return;
          const next = foldProgress(progress, event);
          if (!next) return;
          progress = next;
          report(progress);
        }).catch(() => null); // without progress the download still works
        await call("updater:download_and_install", { rid, timeoutMs: DOWNLOAD_TIMEOUT_MS });
      } catch (error) {
        throw new UpdateOperationError("download", error);
      } finally {
        unlisten?.();
        if (held === rid) await release();
      }
    },

    async restart() {
      try {
        await call("process:restart");
      } catch (error) {
        throw new UpdateOperationError("restart", error);
      }
    },
  };
}
