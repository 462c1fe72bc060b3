// Everything the update page keeps running while it lives: the settings and timer it
// depends on, the request and dismissal events, the window title and the announcement of
// what each check found.
import { follow, type Invoke, invoke, type Listen, listen } from "../bridge/client";
import { settings as pageSettings, type SettingsStore } from "../stores/settings";
import { startTimerSubscription, timer as pageTimer, type TimerDemand, type TimerStore, whileShown } from "../stores/timer";
import { resolveLanguage, mainTexts } from "../texts/language";
import { createUpdateAdapter } from "./adapter";
import { writeLastAutomaticCheck } from "./automaticCheck";
import { createUpdateController, type UpdateController } from "./controller";
import { createRequestHandling, type RequestHandling } from "./requests";
import { update as pageUpdate, type UpdateRecord, type UpdateStore } from "./store";

export interface UpdatePageDeps {
  call?: Invoke;
  listen?: Listen;
  settings?: SettingsStore;
  timer?: TimerStore;
  update?: UpdateStore;
  controller?: UpdateController;
  now?: () => number;
  storage?: Pick<Storage, "setItem"> | null;
}

export interface UpdatePage {
  controller: UpdateController;
  requests: RequestHandling;
  stop(): void;
}

export function startUpdatePage(deps: UpdatePageDeps = {}): UpdatePage {
  const call = deps.call ?? invoke;
  const subscribe = deps.listen ?? listen;
  const settings = deps.settings ?? pageSettings;
  const timer = deps.timer ?? pageTimer;
  const update = deps.update ?? pageUpdate;
  const now = deps.now ?? Date.now;
  const controller = deps.controller ?? createUpdateController(createUpdateAdapter({ call, listen: subscribe }), update.store);
  let stopped = false;

  const announce = (record: UpdateRecord | null) => {
    update.applyAvailability(record);
    call("event:emit", { event: "update:availability", payload: record }).catch(() => undefined);
  };
  // The page follows the timer while its window is shown, and while hidden only as long as
  // a request needs the phase: an automatic offer waits for the end of a focus period.
  const shown = whileShown();
  const demandListeners = new Set<() => void>();
  const requests = createRequestHandling({
    controller,
    call,
    announce,
    recordAutomaticCheck: () => writeLastAutomaticCheck(now(), deps.storage),
    onNeedsTimerChanged: () => {
      for (const listener of [...demandListeners]) listener();
    },
  });
  const demand: TimerDemand = {
    active: () => shown.active() || requests.needsTimer(),
    subscribe(listener) {
      demandListeners.add(listener);
      const stopShown = shown.subscribe(listener);
      return () => {
        demandListeners.delete(listener);
        stopShown();
      };
    },
  };

  void settings.loadSettings();
  void controller.loadCurrentVersion();

  // Settings readiness and the window title, which follows the saved language.
  let titled: string | null = null;
  const followSettings = () => {
    if (stopped) return;
    const state = settings.store.get();
    if (!state.hasLoadedSettings) return;
    requests.settingsReady();
    const title = mainTexts(resolveLanguage(state.language)).updateWindowTitle;
    if (title !== titled) {
      titled = title;
      call("update_set_title", { title }).catch(() => undefined);
    }
  };
  const stopSettings = settings.store.subscribe(followSettings);
  followSettings();

  const followPhase = () => {
    if (!stopped) requests.phaseChanged(timer.store.get().phase);
  };
  const stopPhase = timer.store.subscribe(followPhase);
  const stopTimer = startTimerSubscription(
    () => {
      followPhase();
      requests.timerReady();
    },
    { timer, call, listen: subscribe, demand },
  );

  const stopUpdate = controller.subscribe(() => requests.updateChanged());

  // The window may have been created just before this page could listen, so the pending
  // request is asked for once the subscription stands (or has failed), and on every event.
  const stopCheck = follow("update:check", () => requests.takeRequest(), {
    listen: subscribe,
    onSubscribed: () => requests.takeRequest(),
    onFailed: () => requests.takeRequest(),
  });
  const stopDismissed = follow("update:dismissed", () => requests.dismissed(), { listen: subscribe });

  return {
    controller,
    requests,
    stop() {
      stopped = true;
      requests.stop();
      stopSettings();
      stopPhase();
      stopTimer();
      stopUpdate();
      stopCheck();
      stopDismissed();
    },
  };
}
