// The page's view of the updater: the installed version and the latest availability that
// the update page announced. The update page's controller mirrors its whole state in here
// (status, offered update, progress, error and which offer the window shows).
import { follow, isNotHosted, type Listen, listen } from "../bridge/client";
import { appVersion } from "../bridge/facilities";
import { createStore, type Store } from "../stores/store";

/** What a successful check found; also the payload of update:availability. */
export interface UpdateRecord {
  currentVersion: string;
  version: string;
  date?: string | null;
  notes?: string | null;
}

export type UpdateStatus =
  | "idle"
  | "checking"
  | "upToDate"
  | "available"
  | "downloading"
  | "readyToRestart"
  | "relaunching"
  | "error";

export const UPDATE_ERROR_KINDS = [
  "network",
  "invalidManifest",
  "missingArchitecture",
  "signature",
  "download",
  "install",
  "restart",
  "unknown",
  // Linux builds: a copy the package manager updates, and a program folder it cannot write.
  "packageManaged",
  "folderNotWritable",
] as const;
export type UpdateErrorKind = (typeof UPDATE_ERROR_KINDS)[number];

export interface UpdateError {
  kind: UpdateErrorKind;
  /** The underlying failure's own text. */
  message: string;
  /** What "TRY AGAIN" does: a failed restart is retried as such, anything else with a new check. */
  retryAction: "check" | "restart";
}

export interface UpdateProgress {
  downloadedBytes: number;
  /** The announced length, or null when the server gave none. */
  totalBytes: number | null;
  /** 0-99 while the length is known, else null. */
  percent: number | null;
}

export type UpdatePrompt = "available" | "restart";

/** The update controller's state (only the update page runs one). */
export interface UpdateState {
  status: UpdateStatus;
  /** The installed version, "—" until known. */
  currentVersion: string;
  availableUpdate: UpdateRecord | null;
  progress: UpdateProgress | null;
  error: UpdateError | null;
  /** Which offer the update window shows, if any. */
  prompt: UpdatePrompt | null;
}

export interface UpdateStoreState extends UpdateState {
  /** The last update:availability payload with a version, or null for none (or none heard). */
  availability: UpdateRecord | null;
}

/** Outside the application there is no framework to ask; the packaged version stands in. */
export const PACKAGED_VERSION = "0.3.0";
export const UNKNOWN_VERSION = "—";

export const INITIAL_UPDATE_STATE: UpdateState = {
  status: "idle",
  currentVersion: UNKNOWN_VERSION,
  availableUpdate: null,
  progress: null,
  error: null,
  prompt: null,
};

export interface UpdateStore {
  store: Store<UpdateStoreState>;
  loadCurrentVersion(version?: () => Promise<string>): Promise<void>;
  /** Applies an update:availability payload: a record with a version, or anything else for none. */
  applyAvailability(payload: unknown): void;
  /** Follows update:availability until the returned teardown runs. */
  followAvailability(deps?: { listen?: Listen }): () => void;
}

export function asUpdateRecord(payload: unknown): UpdateRecord | null {
  if (payload === null || typeof payload !== "object") return null;
  const record = payload as Record<string, unknown>;
  if (typeof record.version !== "string" || record.version === "") return null;
  return {
    currentVersion: typeof record.currentVersion === "string" ? record.currentVersion : "",
    version: record.version,
    date: typeof record.date === "string" ? record.date : null,
    notes: typeof record.notes === "string" ? record.notes : null,
  };
}

export function createUpdateStore(): UpdateStore {
  const store = createStore<UpdateStoreState>({ ...INITIAL_UPDATE_STATE, availability: null });
  const applyAvailability = (payload: unknown) => store.set({ availability: asUpdateRecord(payload) });
  return {
    store,
    async loadCurrentVersion(version = appVersion) {
      try {
        const v = await version();
        if (typeof v === "string" && v !== "") store.set({ currentVersion: v });
      } catch (error) {
        if (isNotHosted(error)) store.set({ currentVersion: PACKAGED_VERSION });
        // Any other failure leaves the version unknown.
      }
    },
    applyAvailability,
    followAvailability: (deps = {}) =>
      follow("update:availability", applyAvailability, { listen: deps.listen ?? listen }),
  };
}

/** The one update store of this page. */
export const update = createUpdateStore();
