import { describe, expect, it, vi } from "vitest";
import { CommandError, dispatch, listen } from "../src/bridge/client";
import { createStore } from "../src/stores/store";
import { INITIAL_UPDATE_STATE, UPDATE_ERROR_KINDS, type UpdateProgress, type UpdateRecord, type UpdateState } from "../src/update/store";
import {
  CHECK_TIMEOUT_MS,
  createUpdateAdapter,
  DOWNLOAD_TIMEOUT_MS,
  NO_CHECKED_UPDATE_MESSAGE,
  type UpdateAdapter,
  type UpdateOperation,
  UpdateOperationError,
} from "../src/update/adapter";
import { classifyUpdateError, ERROR_PHRASES } from "../src/update/classify";
import { createUpdateController } from "../src/update/controller";
import { createRequestHandling } from "../src/update/requests";
import { fakeBackend, flush } from "./fakes";

// ---- classifier ----------------------------------------------------------------

describe("update failure classifier", () => {
  // The back end's own texts with their kinds, one of each way an updater operation fails
  // (the C++ test updater_test.cpp produces the same failures and checks error-texts.json
  // against them).
  it.each([
    ["Update check refused: this copy of Tandlet is updated by the system's package manager", "refused", "check", "packageManaged"],
    ["Update download refused: this copy of Tandlet is updated by the system's package manager", "refused", "download", "packageManaged"],
    ["Could not install the update: /usr/bin is not writable: Permission denied", "refused", "download", "folderNotWritable"],
    ["The update signature is missing for linux-x86_64", "corrupt", "check", "invalidManifest"],
    ["Signature verification failed: the package does not match its signature", "signature", "download", "signature"],
    ["Signature verification failed: the signature is not valid Base64", "signature", "download", "signature"],
    ["The updater's public key is not a minisign public key", "signature", "download", "signature"],
    ["No update for this platform: the release has no build for the architecture linux-x86_64", "notFound", "check", "missingArchitecture"],
    ["The update manifest is not a valid JSON object", "corrupt", "check", "invalidManifest"],
    ["The update manifest has no version text", "corrupt", "check", "invalidManifest"],
    ["The update manifest lists no platforms", "corrupt", "check", "invalidManifest"],
    ["The update manifest gives no download address for linux-x86_64", "corrupt", "check", "invalidManifest"],
    ['Invalid version "four": could not parse it as a semantic version', "invalidArgument", "check", "invalidManifest"],
    ["Update check timed out after 15000 ms", "network", "check", "network"],
    ["Update download timed out after 300000 ms", "network", "download", "network"],
    ["Update check request failed: the server answered HTTP 404", "network", "check", "network"],
    ["Update check request failed: Could not resolve host: updates.example", "network", "check", "network"],
    ["Update check refused: only HTTPS addresses are fetched", "refused", "check", "network"],
    ["Update check failed: the HTTP client did not start", "unavailable", "check", "network"],
    ["Could not install the update: flushing the new program: No space left on device", "io", "download", "install"],
    ["Could not install the update: writing the new program: No space left on device", "io", "download", "install"],
    ["Update download failed: writing the temporary file: No space left on device", "io", "download", "download"],
    ["Update download stopped: the server sent more than the 16 byte limit", "network", "download", "download"],
    // a text no phrase names: what was being done decides, then the back end's kind
    ["No checked update is available", "notFound", "download", "download"],
    ["disk full", "io", "install", "install"],
    ["disk full", "io", "restart", "restart"],
    ["disk full", "io", "check", "unknown"],
    ["the key file is damaged", "signature", "check", "signature"],
    ["the answer was cut short", "network", "check", "network"],
    ["a field is not a list", "corrupt", "check", "invalidManifest"],
    ["", "failed", "check", "unknown"],
  ])("the back end's %o (%s) during %s is %s", (message, backEndKind, op, kind) => {
    const failure = classifyUpdateError(op, new UpdateOperationError(op as UpdateOperation, new CommandError(message, backEndKind)));
    expect(failure).toEqual({ kind, message, retryAction: op === "restart" ? "restart" : "check" });
  });

  // A bare text (a stand-in host, the page's own failures): the keyword rules, in order.
  it.each([
    // 1. a missing signature is a broken manifest
    ["signature is missing", "check", "invalidManifest"],
    ["The signature is not set", "check", "invalidManifest"],
    ["a signature is required", "download", "invalidManifest"],
    ["missing signature in latest.json", "check", "invalidManifest"],
    // 2. signatures and keys
    ["invalid signature", "check", "signature"],
    ["bad public key", "download", "signature"],
    ["minisign: untrusted comment", "check", "signature"],
    ["Verification of the package failed", "download", "signature"],
    // 3. no build for this machine
    ["the platform linux-x86_64 was not found in the release", "check", "missingArchitecture"],
    ["unknown architecture", "check", "missingArchitecture"],
    ["unsupported OS", "check", "missingArchitecture"],
    ["target linux-riscv64 missing", "check", "missingArchitecture"],
    ["target is unsupported", "check", "missingArchitecture"],
    // 4. before the manifest rule: "json" in it names the fetch, not the manifest
    ["Could not fetch a valid release JSON from the remote", "check", "network"],
    // 5. the manifest
    ["the manifest is empty", "check", "invalidManifest"],
    ["expected JSON object", "check", "invalidManifest"],
    ["semver parse error", "check", "invalidManifest"],
    ["version 1.x is invalid", "check", "invalidManifest"],
    ["version could not parse", "check", "invalidManifest"],
    // 6. the network
    ["request timed out", "check", "network"],
    ["connection timeout", "download", "network"],
    ["network unreachable", "check", "network"],
    ["bad request", "check", "network"],
    ["HTTP status 500", "check", "network"],
    ["failed to connect", "check", "network"],
    ["DNS lookup failed", "check", "network"],
    ["you are offline", "check", "network"],
    ["release not found", "check", "network"],
    ["release   not found", "check", "network"],
    // 7. the install
    ["failed to install", "download", "install"],
    ["authentication failed", "check", "install"],
    ["invalid updater binary", "check", "install"],
    ["could not extract", "check", "install"],
    ["binary is no archive", "check", "install"],
    // 8. the download: by the word or the operation
    ["download interrupted", "check", "download"],
    ["stream reset", "download", "download"],
    ["No checked update is available", "download", "download"],
    // 9. by the operation, else unknown
    ["disk full", "install", "install"],
    ["exec failed", "restart", "restart"],
    ["disk full", "check", "unknown"],
    ["", "check", "unknown"],
    // only blanks may stand between "release" and "not found"
    ["release file not found", "check", "unknown"],
  ])("the bare text %o during %s is %s", (message, op, kind) => {
    expect(classifyUpdateError(op, new Error(message)).kind).toBe(kind);
    expect(classifyUpdateError(op, message).kind).toBe(kind);
  });

  it("keys on a table of back-end phrases whose kinds the window knows", () => {
    expect(ERROR_PHRASES.length).toBeGreaterThan(0);
    for (const { kind } of ERROR_PHRASES) {
      expect(UPDATE_ERROR_KINDS).toContain(kind);
    }
    // Matching ignores case, as the back end capitalises the start of its sentences.
    const shouted = new CommandError("THE UPDATE MANIFEST LISTS NO PLATFORMS", "failed");
    expect(classifyUpdateError("check", shouted).kind).toBe("invalidManifest");
  });

  it("reads through the operation tag and keeps the underlying text", () => {
    const failure = new UpdateOperationError("restart", new Error("exec failed"));
    expect(classifyUpdateError("check", failure)).toEqual({ kind: "restart", message: "exec failed", retryAction: "restart" });
    const download = new UpdateOperationError("download", "stream reset");
    expect(classifyUpdateError("check", download)).toEqual({ kind: "download", message: "stream reset", retryAction: "check" });
    // A tag outside the four operations leaves the caller's operation in force.
    expect(classifyUpdateError("download", { operation: "other", cause: "x" }).kind).toBe("download");
  });

  it("keeps a failure that already says what it is", () => {
    expect(classifyUpdateError("check", { kind: "signature", message: "nope" })).toEqual({ kind: "signature", message: "nope", retryAction: "check" });
    expect(classifyUpdateError("restart", { kind: "bogus", message: "nope" })).toEqual({ kind: "unknown", message: "nope", retryAction: "restart" });
  });

  it("reads plain texts and odd values", () => {
    expect(classifyUpdateError("check", "Update check timed out after 5 ms")).toMatchObject({
      kind: "network",
      message: "Update check timed out after 5 ms",
    });
    expect(classifyUpdateError("check", null)).toMatchObject({ kind: "unknown", message: "null" });
  });
});

// ---- adapter ---------------------------------------------------------------------

const HANDLE = { rid: 7, currentVersion: "0.3.0", version: "0.4.0", date: "2026-03-01", body: "Notes" };

describe("update adapter", () => {
  const progressEvents = (payloads: Record<string, unknown>[]) => payloads.map((p) => ({ rid: 7, ...p }));

  it.each([
    [
      "a known length",
      [{ event: "Started", contentLength: 1000 }, { event: "Progress", chunkLength: 333 }, { event: "Progress", chunkLength: 662 }, { event: "Progress", chunkLength: 5 }, { event: "Finished" }],
      [0, 33, 99, 99, 99],
    ],
    ["no announced length", [{ event: "Started" }, { event: "Progress", chunkLength: 500 }, { event: "Finished" }], [null, null, null]],
    ["a zero length", [{ event: "Started", contentLength: 0 }, { event: "Progress", chunkLength: 10 }, { event: "Finished" }], [null, null, 99]],
  ])("reports progress for %s", async (_, events, percents) => {
    const { calls, call } = fakeBackend();
    const adapter = createUpdateAdapter({ call, listen });
    const checked = adapter.checkForUpdate();
    await flush();
    calls[0].resolve(HANDLE);
    await checked;
    const reports: UpdateProgress[] = [];
    const done = adapter.downloadAndInstall((p) => reports.push(p));
    await flush();
    expect(calls[1]).toMatchObject({ cmd: "updater:download_and_install", args: { rid: 7, timeoutMs: DOWNLOAD_TIMEOUT_MS } });
    for (const payload of progressEvents(events)) dispatch("updater:progress", payload);
    dispatch("updater:progress", { rid: 8, event: "Progress", chunkLength: 1 }); // another handle's download
    calls[1].resolve(null);
    await flush();
    calls[2].resolve(null);
    await done;
    expect(reports.map((r) => r.percent)).toEqual(percents);
    expect(calls.map((c) => c.cmd)).toEqual(["updater:check", "updater:download_and_install", "updater:close"]);
    // Released: nothing is left to install.
    await expect(adapter.downloadAndInstall(() => undefined)).rejects.toMatchObject({ operation: "download", message: NO_CHECKED_UPDATE_MESSAGE });
  });

  it("checks with its time-out, releases the previous handle first, and maps the body to notes", async () => {
    const { calls, call } = fakeBackend();
    const adapter = createUpdateAdapter({ call, listen });
    const first = adapter.checkForUpdate();
    await flush();
    expect(calls[0].args).toEqual({ timeoutMs: CHECK_TIMEOUT_MS });
    calls[0].resolve(HANDLE);
    expect(await first).toEqual({ currentVersion: "0.3.0", version: "0.4.0", date: "2026-03-01", notes: "Notes" });
    const second = adapter.checkForUpdate();
    await flush();
    expect(calls[1]).toMatchObject({ cmd: "updater:close", args: { rid: 7 } });
    calls[1].reject(new Error("Unknown update resource 7")); // ignored
    await flush();
    calls[2].resolve(null);
    expect(await second).toBeNull();
  });

  it("tags failures with their operation and releases the handle after a failed download", async () => {
    const { calls, call } = fakeBackend();
    const adapter = createUpdateAdapter({ call, listen });
    const check = adapter.checkForUpdate();
    await flush();
    calls[0].reject(new Error("request timed out"));
    await expect(check).rejects.toMatchObject({ operation: "check", message: "request timed out" });

    const again = adapter.checkForUpdate();
    await flush();
    calls[1].resolve(HANDLE);
    await again;
    const download = adapter.downloadAndInstall(() => undefined);
    await flush();
    calls[2].reject(new Error("Signature verification failed"));
    await flush();
    expect(calls[3]).toMatchObject({ cmd: "updater:close", args: { rid: 7 } });
    calls[3].resolve(null);
    await expect(download).rejects.toMatchObject({ operation: "download", message: "Signature verification failed" });

    const restart = adapter.restart();
    await flush();
    calls[4].reject(new Error("exec failed"));
    await expect(restart).rejects.toMatchObject({ operation: "restart" });
  });
});

// ---- controller ------------------------------------------------------------------

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const OFFER: UpdateRecord = { currentVersion: "0.3.0", version: "0.4.0", date: "2026-03-01", notes: "Notes" };

/** An updater whose every answer the test gives by hand. */
function fakeAdapter() {
  const checks: Deferred<UpdateRecord | null>[] = [];
  const downloads: { done: Deferred<void>; report: (p: UpdateProgress) => void }[] = [];
  const restarts: Deferred<void>[] = [];
  const adapter: UpdateAdapter = {
    currentVersion: () => Promise.resolve("0.3.0"),
    checkForUpdate: () => {
      const d = deferred<UpdateRecord | null>();
      checks.push(d);
      return d.promise;
    },
    downloadAndInstall: (report) => {
      const d = deferred<void>();
      downloads.push({ done: d, report });
      return d.promise;
    },
    restart: () => {
      const d = deferred<void>();
      restarts.push(d);
      return d.promise;
    },
  };
  return { adapter, checks, downloads, restarts };
}

function controllerWithFakes() {
  const fake = fakeAdapter();
  const store = createStore<UpdateState>({ ...INITIAL_UPDATE_STATE });
  const controller = createUpdateController(fake.adapter, store);
  return { ...fake, store, controller };
}

describe("update controller", () => {
  it("runs one check at a time and offers only what checkNow finds", async () => {
    const { controller, checks, store } = controllerWithFakes();
    const first = controller.checkAutomatically();
    expect(controller.checkNow()).toBe(first);
    expect(checks).toHaveLength(1);
    expect(store.get().status).toBe("checking");
    checks[0].resolve({ ...OFFER, currentVersion: "0.3.1" });
    await first;
    expect(store.get()).toMatchObject({ status: "available", availableUpdate: { version: "0.4.0" }, currentVersion: "0.3.1", prompt: null });

    const offered = controller.checkNow();
    expect(store.get()).toMatchObject({ status: "checking", prompt: null });
    checks[1].resolve(OFFER);
    await offered;
    expect(store.get().prompt).toBe("available");

    const none = controller.checkNow();
    checks[2].resolve(null);
    await none;
    expect(store.get()).toMatchObject({ status: "upToDate", availableUpdate: null, prompt: null });
  });

  it("downloads once, counts up, and offers the restart; no check runs meanwhile", async () => {
    const { controller, checks, downloads, store } = controllerWithFakes();
    const check = controller.checkNow();
    checks[0].resolve(OFFER);
    await check;
    const download = controller.downloadAndInstall();
    expect(controller.downloadAndInstall()).toBe(download);
    expect(store.get()).toMatchObject({ status: "downloading", prompt: null, progress: { downloadedBytes: 0, totalBytes: null, percent: null } });
    await controller.checkNow();
    expect(checks).toHaveLength(1);
    downloads[0].report({ downloadedBytes: 50, totalBytes: 100, percent: 50 });
    expect(store.get().progress?.percent).toBe(50);
    downloads[0].done.resolve();
    await download;
    expect(store.get()).toMatchObject({ status: "readyToRestart", prompt: "restart" });
    expect(downloads).toHaveLength(1);
  });

  it("does nothing for a download or restart that is not on offer", async () => {
    const { controller, downloads, restarts, store } = controllerWithFakes();
    await controller.downloadAndInstall();
    await controller.restart();
    expect(downloads).toHaveLength(0);
    expect(restarts).toHaveLength(0);
    expect(store.get().status).toBe("idle");
  });

  it("retries a failed download with a new check and a failed restart with the restart", async () => {
    const { controller, checks, downloads, restarts, store } = controllerWithFakes();
    const check = controller.checkNow();
    checks[0].resolve(OFFER);
    await check;
    const download = controller.downloadAndInstall();
    downloads[0].done.reject(new UpdateOperationError("download", new Error("Signature verification failed")));
    await download;
    expect(store.get()).toMatchObject({ status: "error", error: { kind: "signature", retryAction: "check" } });
    const retried = controller.retry();
    expect(checks).toHaveLength(2);
    checks[1].resolve(OFFER);
    await retried;
    expect(store.get()).toMatchObject({ status: "available", prompt: "available", error: null });

    const again = controller.downloadAndInstall();
    downloads[1].done.resolve();
    await again;
    const restart = controller.restart();
    expect(store.get()).toMatchObject({ status: "relaunching", prompt: null });
    restarts[0].reject(new UpdateOperationError("restart", new Error("exec failed")));
    await restart;
    expect(store.get()).toMatchObject({ status: "error", error: { kind: "restart", retryAction: "restart" } });
    void controller.retry();
    expect(restarts).toHaveLength(2);
    expect(checks).toHaveLength(2);
  });

  it("keeps the unknown version when the framework cannot say", async () => {
    const { adapter } = fakeAdapter();
    const store = createStore<UpdateState>({ ...INITIAL_UPDATE_STATE });
    await createUpdateController({ ...adapter, currentVersion: () => Promise.reject(new Error("no")) }, store).loadCurrentVersion();
    expect(store.get().currentVersion).toBe("—");
  });
});

// ---- request handling --------------------------------------------------------------

function requestPage(options: { ready?: boolean } = {}) {
  const fake = controllerWithFakes();
  const { calls, call } = fakeBackend();
  const announced: (UpdateRecord | null)[] = [];
  const recordAutomaticCheck = vi.fn();
  const onNeedsTimerChanged = vi.fn();
  const requests = createRequestHandling({ controller: fake.controller, call, announce: (r) => announced.push(r), recordAutomaticCheck, onNeedsTimerChanged });
  fake.controller.subscribe(() => requests.updateChanged());
  if (options.ready !== false) {
    requests.settingsReady();
    requests.phaseChanged("idle");
    requests.timerReady();
  }
  /** update_show / update_hide calls so far (each answered at once). */
  const windowCalls = () => calls.filter((c) => c.cmd === "update_show" || c.cmd === "update_hide").map((c) => c.cmd.slice(7));
  /** The back end hands out `kind` for the next take. */
  const request = async (kind: "automatic" | "manual" | null) => {
    requests.takeRequest();
    const take = calls.filter((c) => c.cmd === "update_take_request").at(-1)!;
    take.resolve(kind);
    await flush();
  };
  const endCheck = async (n: number, result: UpdateRecord | null | Error) => {
    if (result instanceof Error) fake.checks[n].reject(result);
    else fake.checks[n].resolve(result);
    await flush();
    await flush();
  };
  return { ...fake, requests, calls, announced, recordAutomaticCheck, onNeedsTimerChanged, windowCalls, request, endCheck };
}

describe("update page requests", () => {
  it("needs the timer only while a request is open or an offer waits for the end of focus", async () => {
    const p = requestPage();
    expect(p.requests.needsTimer()).toBe(false);
    await p.request("automatic");
    expect(p.requests.needsTimer()).toBe(true); // the check runs
    await p.endCheck(0, null);
    expect(p.requests.needsTimer()).toBe(false);
    expect(p.onNeedsTimerChanged).toHaveBeenCalledTimes(2);

    p.requests.phaseChanged("focus");
    await p.request("automatic");
    await p.endCheck(1, OFFER);
    expect(p.windowCalls()).toEqual(["hide"]);
    expect(p.requests.needsTimer()).toBe(true); // the offer waits for the phase
    expect(p.onNeedsTimerChanged).toHaveBeenCalledTimes(3); // the check ran into the wait: one change
    p.requests.phaseChanged("shortBreak");
    await flush();
    expect(p.windowCalls()).toEqual(["hide", "show"]);
    expect(p.requests.needsTimer()).toBe(false);
    p.requests.stop();
    expect(p.requests.needsTimer()).toBe(false);
  });

  it.each([
    ["no update", null, ["hide"], "upToDate"],
    ["a failed check", new Error("Connection refused"), ["hide"], "error"],
  ])("an automatic check with %s stays hidden and announces nothing", async (_, result, shown, status) => {
    const p = requestPage();
    await p.request("automatic");
    expect(p.windowCalls()).toEqual([]);
    await p.endCheck(0, result);
    expect(p.windowCalls()).toEqual(shown);
    expect(p.controller.state().status).toBe(status);
    expect(p.announced).toEqual([null]);
    expect(p.recordAutomaticCheck).toHaveBeenCalledTimes(1);
  });

  it("a manual check shows the window at once and keeps it up for an up-to-date result", async () => {
    const p = requestPage();
    await p.request("manual");
    expect(p.windowCalls()).toEqual(["show"]);
    expect(p.controller.state().status).toBe("checking");
    await p.endCheck(0, null);
    expect(p.windowCalls()).toEqual(["show", "show"]);
    expect(p.recordAutomaticCheck).not.toHaveBeenCalled();
  });

  it("a manual request during an automatic check shows the window and the result, without a second check", async () => {
    const p = requestPage();
    await p.request("automatic");
    await p.request("manual");
    expect(p.windowCalls()).toEqual(["show"]);
    await p.request("automatic"); // merged into the running one
    await p.endCheck(0, null);
    expect(p.checks).toHaveLength(1);
    expect(p.windowCalls()).toEqual(["show", "show"]); // up to date stays visible
    expect(p.recordAutomaticCheck).toHaveBeenCalledTimes(1); // it was an automatic check all the same
  });

  it("an automatic check that finds an update offers it outside focus", async () => {
    const p = requestPage();
    await p.request("automatic");
    await p.endCheck(0, OFFER);
    expect(p.announced).toEqual([OFFER]);
    expect(p.controller.state().prompt).toBe("available");
    expect(p.windowCalls()).toEqual(["show"]);
  });

  it("closing the window during a check keeps it hidden when the check ends; the next request shows it again", async () => {
    const p = requestPage();
    await p.request("manual");
    p.requests.dismissed();
    expect(p.windowCalls()).toEqual(["show", "hide"]);
    await p.endCheck(0, OFFER);
    expect(p.windowCalls()).toEqual(["show", "hide"]);
    expect(p.announced).toEqual([OFFER]); // every window still hears about it

    // The update is already known: the next request offers it without checking again.
    await p.request("automatic");
    expect(p.checks).toHaveLength(1);
    expect(p.controller.state().prompt).toBe("available");
    expect(p.windowCalls()).toEqual(["show", "hide", "show"]);
  });

  it("LATER during a check hides the window for good; LATER on the offer also withdraws it", async () => {
    const p = requestPage();
    await p.request("manual");
    p.requests.later();
    await p.endCheck(0, null);
    expect(p.windowCalls()).toEqual(["show", "hide"]);

    await p.request("manual");
    await p.endCheck(1, OFFER);
    expect(p.controller.state().prompt).toBe("available");
    p.requests.later();
    expect(p.controller.state().prompt).toBeNull();
    expect(p.windowCalls()).toEqual(["show", "hide", "show", "show", "hide"]);
  });

  it("holds an automatic offer back until the focus period ends", async () => {
    const p = requestPage();
    p.requests.phaseChanged("focus");
    await p.request("automatic");
    await p.endCheck(0, OFFER);
    expect(p.windowCalls()).toEqual([]);
    expect(p.controller.state()).toMatchObject({ status: "available", prompt: null });
    p.requests.phaseChanged("focus");
    expect(p.windowCalls()).toEqual([]);
    p.requests.phaseChanged("shortBreak");
    expect(p.controller.state().prompt).toBe("available");
    expect(p.windowCalls()).toEqual(["show"]);
    // Dismissed, it does not come back with the next phase change.
    p.requests.later();
    p.requests.phaseChanged("focus");
    p.requests.phaseChanged("idle");
    expect(p.windowCalls()).toEqual(["show", "hide"]);
  });

  it("a manual request during focus offers a held-back update at once", async () => {
    const p = requestPage();
    p.requests.phaseChanged("focus");
    await p.request("automatic");
    await p.endCheck(0, OFFER);
    await p.request("manual");
    expect(p.checks).toHaveLength(1);
    expect(p.controller.state().prompt).toBe("available");
    expect(p.windowCalls()).toEqual(["show", "show"]);
    // Offered already: the end of the focus period does not offer it a second time.
    p.requests.later();
    p.requests.phaseChanged("shortBreak");
    expect(p.windowCalls()).toEqual(["show", "show", "hide"]);
  });

  it("waits for the settings and the timer before it checks, and a queued manual request wins", async () => {
    const p = requestPage({ ready: false });
    await p.request("manual");
    await p.request("automatic");
    expect(p.checks).toHaveLength(0);
    p.requests.settingsReady();
    expect(p.checks).toHaveLength(0);
    p.requests.timerReady();
    expect(p.checks).toHaveLength(1);
    await p.endCheck(0, OFFER);
    expect(p.controller.state().prompt).toBe("available"); // run as manual: offered
    expect(p.recordAutomaticCheck).not.toHaveBeenCalled();
  });

  it("a request during a download waits for it and then offers the restart", async () => {
    const p = requestPage();
    await p.request("manual");
    await p.endCheck(0, OFFER);
    void p.controller.downloadAndInstall();
    await p.request("automatic");
    expect(p.checks).toHaveLength(1);
    p.downloads[0].done.resolve();
    await flush();
    expect(p.checks).toHaveLength(1);
    expect(p.controller.state()).toMatchObject({ status: "readyToRestart", prompt: "restart" });
    expect(p.windowCalls().at(-1)).toBe("show");
  });

  it("hides the window when the request cannot be taken", async () => {
    const p = requestPage();
    p.requests.takeRequest();
    p.calls[0].reject(new Error("Update request state is unavailable"));
    await flush();
    expect(p.windowCalls()).toEqual(["hide"]);
  });
});
