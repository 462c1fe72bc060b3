// How the update page answers the requests the back end hands it: it takes each one,
// merges it with what is queued or running, runs at most one check at a time, and decides
// whether the window shows itself when the check ends. An automatic check never interrupts
// a focus period: its offer waits until the focus period is over.
import { type Invoke, invoke } from "../bridge/client";
import type { TimerPhase } from "../stores/timer";
import type { UpdateRecord } from "./store";
import type { UpdateController } from "./controller";

export type RequestKind = "automatic" | "manual";

export interface RequestDeps {
  controller: UpdateController;
  call?: Invoke;
  /** Tells every window what the last check found (the record, or null). */
  announce(record: UpdateRecord | null): void;
  /** Remembers that an automatic check has just completed. */
  recordAutomaticCheck(): void;
  /** Called after `needsTimer()` changed. */
  onNeedsTimerChanged?(): void;
}

export interface RequestHandling {
  /** Asks the back end for its pending request (on subscribing and on every update:check). */
  takeRequest(): void;
  settingsReady(): void;
  timerReady(): void;
  phaseChanged(phase: TimerPhase): void;
  /** The controller's state changed or one of its operations ended. */
  updateChanged(): void;
  /** The user closed the window (update:dismissed). */
  dismissed(): void;
  /** "LATER" in either view. */
  later(): void;
  /** "TRY AGAIN": the failed restart again, or a new check handled as a manual request. */
  retry(): void;
  /** After teardown no reply or change does anything. */
  stop(): void;
  /**
   * Whether the phase matters now: a request is queued or being checked (an automatic
   * offer found during a focus period waits for its end), or such an offer is waiting.
   */
  needsTimer(): boolean;
}

const asKind = (value: unknown): RequestKind | null => (value === "automatic" || value === "manual" ? value : null);
const ignore = () => undefined;

export function createRequestHandling(deps: RequestDeps): RequestHandling {
  const { controller } = deps;
  const call = deps.call ?? invoke;
  let queued: RequestKind | null = null;
  let active: RequestKind | null = null;
  let dismissedFlag = false;
  let deferredOffer = false;
  let phase: TimerPhase | null = null;
  let haveSettings = false;
  let haveTimer = false;
  let stopped = false;
  let lastStatus = controller.state().status;

  const needsTimer = () => !stopped && (queued !== null || active !== null || deferredOffer);
  // Looked at once the current turn is over, so a need that ends and starts again within
  // one step (a check ending into a deferred offer) does not reach the page.
  let neededTimer = false;
  let noticing = false;
  const noticeNeed = () => {
    if (noticing) return;
    noticing = true;
    queueMicrotask(() => {
      noticing = false;
      if (needsTimer() === neededTimer) return;
      neededTimer = !neededTimer;
      deps.onNeedsTimerChanged?.();
    });
  };

  const show = () => void call("update_show").catch(ignore);
  const hide = () => void call("update_hide").catch(ignore);

  const offer = () => {
    deferredOffer = false; // the offer is out; a deferred copy must not come back after "LATER"
    noticeNeed();
    controller.showPrompt();
    show();
  };

  const receive = (kind: RequestKind | null) => {
    if (stopped || kind === null) return;
    noticeNeed();
    if (active !== null) {
      // A check is already running for an earlier request: a manual request upgrades an
      // automatic one (its result will be shown); anything else is the same request again.
      if (active === "automatic" && kind === "manual") {
        active = "manual";
        dismissedFlag = false;
        show();
      }
      return;
    }
    if (!(queued === "manual" && kind === "automatic")) queued = kind;
    if (kind === "manual") {
      dismissedFlag = false;
      show();
    }
    examine();
  };

  const examine = () => {
    if (stopped || queued === null || !haveSettings || !haveTimer) return;
    const { status } = controller.state();
    if (status === "available" || status === "readyToRestart") {
      queued = null;
      offer();
      return;
    }
    if (controller.isBusy()) return; // examined again when the operation ends
    const kind = queued;
    active = kind;
    queued = null;
    noticeNeed();
    dismissedFlag = false;
    const run = kind === "manual" ? controller.checkNow() : controller.checkAutomatically();
    void run.then(() => finish(kind));
  };

  const finish = (requested: RequestKind) => {
    if (stopped) return;
    const { status, availableUpdate } = controller.state();
    deps.announce(status === "available" ? availableUpdate : null);
    if (requested === "automatic") deps.recordAutomaticCheck();
    const kind = active ?? requested; // possibly upgraded to manual while the check ran
    active = null;
    noticeNeed();
    if (!dismissedFlag) {
      if (status !== "available") {
        if (kind === "automatic") hide();
        else show();
      } else if (kind === "automatic" && phase === "focus") {
        deferredOffer = true;
      } else {
        offer();
      }
    }
    examine();
  };

  const releaseDeferred = () => {
    if (deferredOffer && phase !== "focus" && controller.state().status === "available") offer();
  };

  return {
    takeRequest() {
      if (stopped) return;
      call("update_take_request").then(
        (kind) => receive(asKind(kind)),
        () => {
          if (!stopped) hide();
        },
      );
    },
    settingsReady() {
      haveSettings = true;
      examine();
    },
    timerReady() {
      haveTimer = true;
      examine();
    },
    phaseChanged(next) {
      if (stopped || next === phase) return;
      phase = next;
      releaseDeferred();
    },
    updateChanged() {
      if (stopped) return;
      const { status } = controller.state();
      if (status !== lastStatus) {
        lastStatus = status;
        releaseDeferred();
      }
      examine();
    },
    dismissed() {
      if (stopped) return;
      dismissedFlag = true;
      hide();
    },
    later() {
      if (stopped) return;
      dismissedFlag = true;
      if (controller.state().prompt !== null) controller.dismissPrompt();
      hide();
    },
    retry() {
      if (stopped) return;
      // A retried check goes through the request path so that its result is announced.
      if (controller.state().error?.retryAction === "restart") void controller.restart();
      else receive("manual");
    },
    stop() {
      stopped = true;
      noticeNeed();
    },
    needsTimer,
  };
}
