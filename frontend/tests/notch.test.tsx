import { render } from "preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startPageSubscriptions } from "../src/app";
import { dispatch } from "../src/bridge/client";
import { DEFAULT_SETTINGS } from "../src/stores/settings";
import {
  behaviorFromTimer,
  createPetBehaviorStore,
  createTimerFollower,
  type TimerInputs,
  watchIdle,
} from "../src/views/notch/behavior";
import { NotchView } from "../src/views/notch/NotchView";
import { flush } from "./fakes";
import { RecordingContext } from "./recording";

const timer = (patch: Partial<TimerInputs> = {}): TimerInputs => ({
  phase: "idle",
  isRunning: false,
  isPaused: false,
  completedFocusSessions: 0,
  ...patch,
});

describe("behaviour from the timer", () => {
  it.each([
    [timer({ phase: "shortBreak", completedFocusSessions: 1 }), 0, false, "eat"],
    [timer({ phase: "shortBreak", completedFocusSessions: 1 }), 1, false, "happy"],
    [timer({ phase: "longBreak", completedFocusSessions: 4 }), 4, true, "happy"],
    [timer({ phase: "focus", isRunning: true }), 0, false, "walk"],
    [timer({ phase: "focus", isPaused: true }), 0, false, "idle"],
    [timer({ phase: "focus" }), 0, true, "idle"],
    [timer(), 0, true, "sleep"],
    [timer(), 0, false, "idle"],
  ])("%o with last count %i, idle %s: %s", (t, last, idle, expected) => {
    expect(behaviorFromTimer(t, last, idle)).toBe(expected);
  });
});

describe("behaviour rules over time", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => vi.useRealTimers());

  it("cheers for 1.4 s after a click, then returns to what the timer calls for", () => {
    const pet = createPetBehaviorStore();
    pet.setBehavior("walk");
    pet.triggerHappy();
    vi.advanceTimersByTime(1000);
    pet.setBehavior("walk"); // a tick while cheering keeps the cheer
    pet.settleHappy();
    expect(pet.get()).toMatchObject({ behavior: "happy", baseBehavior: "walk" });
    vi.advanceTimersByTime(400);
    pet.settleHappy();
    expect(pet.get()).toEqual({ behavior: "walk", baseBehavior: "walk", happyUntil: 0 });
  });

  it("eats for 1.4 s after a completed focus period, then cheers through the break", () => {
    const pet = createPetBehaviorStore();
    const follower = createTimerFollower(pet, null);
    follower.update(timer({ phase: "focus", isRunning: true, completedFocusSessions: 2 }), false);
    expect(pet.get().behavior).toBe("walk"); // periods done before the page began are not eaten
    follower.update(timer({ phase: "shortBreak", completedFocusSessions: 3 }), false);
    expect(pet.get().behavior).toBe("eat");
    vi.advanceTimersByTime(1399);
    expect(pet.get().behavior).toBe("eat");
    vi.advanceTimersByTime(1);
    expect(pet.get().behavior).toBe("happy");
  });

  it("cancels the pending eat step when the inputs change first", () => {
    const pet = createPetBehaviorStore();
    const follower = createTimerFollower(pet, 0);
    follower.update(timer({ phase: "shortBreak", completedFocusSessions: 1 }), false);
    vi.advanceTimersByTime(500);
    follower.update(timer({ phase: "focus", isRunning: true, completedFocusSessions: 1 }), false);
    expect(pet.get().behavior).toBe("walk");
    vi.advanceTimersByTime(5000);
    expect(pet.get().behavior).toBe("walk");
  });

  it("counts the page idle after 90 s without activity; any activity wakes it and restarts", () => {
    const target = new EventTarget();
    const changes: boolean[] = [];
    const stop = watchIdle((idle) => changes.push(idle), target);
    vi.advanceTimersByTime(60_000);
    target.dispatchEvent(new Event("pointermove"));
    vi.advanceTimersByTime(89_999);
    expect(changes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(changes).toEqual([true]);
    target.dispatchEvent(new Event("keydown"));
    expect(changes).toEqual([true, false]);
    stop();
    vi.advanceTimersByTime(200_000);
    expect(changes).toEqual([true, false]);
  });
});

describe("notch page", () => {
  it("draws the pet on every frame once loaded, tells the back end once, and redraws a new species at once", async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal("cancelAnimationFrame", () => undefined);
    const ctx = new RecordingContext();
    ctx.canvas = { width: 240, height: 96 };
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(ctx as unknown as CanvasRenderingContext2D);
    const commands: string[] = [];
    const replies: Record<string, unknown> = {
      settings_get: { ...DEFAULT_SETTINGS, petSpecies: "fox" },
      timer_get_state: { phase: "focus", remainingSeconds: 100, totalSeconds: 1500, completedFocusSessions: 0, isRunning: true, isPaused: false },
    };
    window.webkit = {
      messageHandlers: {
        tandlet: {
          postMessage: async ({ cmd }) => {
            commands.push(cmd);
            return JSON.stringify(replies[cmd] ?? null);
          },
        },
      },
    };
    // Display frames (the page's own loop and Preact's effect scheduling) run only here.
    const settle = async (rounds = 4) => {
      for (let i = 0; i < rounds; i++) {
        for (const frame of frames.splice(0)) frame(0);
        await flush();
      }
    };
    const stopPage = startPageSubscriptions();
    const root = document.createElement("div");
    render(<NotchView />, root);
    expect(root.querySelector("canvas")?.getAttribute("aria-label")).toBe("Tandlet pet");
    await settle(8);
    expect(commands.filter((c) => c === "notch_window_ready")).toHaveLength(1);
    expect(ctx.rects.some((r) => r.color === "#ee8732")).toBe(true); // fox fur
    expect(ctx.translation.x).toBeGreaterThan(60); // centred at 72 plus the walk sway

    ctx.rects = [];
    dispatch("settings:changed", { ...DEFAULT_SETTINGS, petSpecies: "pig" });
    await flush();
    expect(ctx.rects.some((r) => r.color === "#f7a7bd")).toBe(true); // drawn without waiting for a frame

    root.querySelector("canvas")?.dispatchEvent(new MouseEvent("click"));
    await settle(1);
    expect(ctx.rects.some((r) => r.color === "#ff7fab")).toBe(true); // the pig's happy blush

    render(null, root);
    stopPage();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    delete window.webkit;
  });
});
