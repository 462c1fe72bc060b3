import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dispatch } from "../src/bridge/client";
import { DEFAULT_SETTINGS, settings } from "../src/stores/settings";
import { DEFAULT_SNAPSHOT, timer, type TimerSnapshot } from "../src/stores/timer";
import { mainTexts } from "../src/texts/language";
import {
  campState,
  campTexts,
  checkpointOf,
  detectCompletion,
  filledSegments,
  petLeft,
  primaryAction,
  progressOf,
} from "../src/views/popover/camp";
import { PopoverView } from "../src/views/popover/PopoverView";
import { host, type Host } from "./fakes";

const en = mainTexts("en");
const zh = mainTexts("zh");
const snap = (patch: Partial<TimerSnapshot> = {}): TimerSnapshot => ({ ...DEFAULT_SNAPSHOT, ...patch });

describe("journey model", () => {
  it.each([
    [{ remainingSeconds: 720, totalSeconds: 1500 }, 0.52, 2, 10],
    [{ remainingSeconds: 0, totalSeconds: 0 }, 0, 0, 0],
    [{ remainingSeconds: 10, totalSeconds: 0 }, 0, 0, 0],
    [{ remainingSeconds: 1500, totalSeconds: 1500 }, 0, 0, 0],
    [{ remainingSeconds: 0, totalSeconds: 300 }, 1, 4, 20],
    [{ remainingSeconds: 2000, totalSeconds: 1500 }, 0, 0, 0], // longer than the phase: clamped
    [{ remainingSeconds: -5, totalSeconds: 300 }, 1, 4, 20],
  ])("%o: progress %f, checkpoint %i, %i segments", (s, progress, checkpoint, segments) => {
    const p = progressOf(s);
    expect(p).toBeCloseTo(progress, 10);
    expect(checkpointOf(p)).toBe(checkpoint);
    expect(filledSegments(p)).toBe(segments);
  });

  it.each([
    [snap(), null, "idle"],
    [snap({ phase: "focus", isRunning: true }), null, "focus"],
    [snap({ phase: "focus", isPaused: true }), null, "paused"],
    [snap({ phase: "shortBreak", isPaused: true }), null, "paused"],
    [snap({ phase: "shortBreak" }), null, "rest"],
    [snap({ phase: "longBreak", isRunning: true }), null, "rest"],
    [snap({ phase: "shortBreak" }), { completedAtMs: 10_000, completedFocusSessions: 1 }, "complete"],
    [snap({ phase: "shortBreak" }), { completedAtMs: 5_001, completedFocusSessions: 1 }, "complete"],
    [snap({ phase: "shortBreak" }), { completedAtMs: 5_000, completedFocusSessions: 1 }, "rest"], // exactly 5 s old
    [snap({ phase: "shortBreak" }), { completedAtMs: 10_001, completedFocusSessions: 1 }, "rest"], // from the future
  ] as const)("%o with marker %o at 10 s: %s", (s, marker, expected) => {
    expect(campState(s, marker, 10_000)).toBe(expected);
  });

  it.each([
    [{ isRunning: true, isPaused: false }, "timer_pause", "PAUSE"],
    [{ isRunning: false, isPaused: true }, "timer_resume", "RESUME"],
    [{ isRunning: false, isPaused: false }, "timer_start", "START"],
  ])("primary button for %o calls %s and reads %s", (s, command, label) => {
    const action = primaryAction(s);
    expect(action.command).toBe(command);
    expect(en[action.label]).toBe(label);
  });

  it.each([
    [{ phase: "focus", completedFocusSessions: 2 }, { phase: "shortBreak", completedFocusSessions: 3 }, true],
    [{ phase: "focus", completedFocusSessions: 3 }, { phase: "longBreak", completedFocusSessions: 4 }, true],
    [{ phase: "focus", completedFocusSessions: 2 }, { phase: "shortBreak", completedFocusSessions: 2 }, false], // skipped
    [{ phase: "focus", completedFocusSessions: 2 }, { phase: "idle", completedFocusSessions: 3 }, false],
    [{ phase: "shortBreak", completedFocusSessions: 2 }, { phase: "longBreak", completedFocusSessions: 3 }, false],
  ] as const)("%o then %o: completion %s", (previous, next, seen) => {
    expect(detectCompletion(previous, next, 42) !== null).toBe(seen);
    expect(detectCompletion(null, next, 42)).toBeNull(); // the first snapshot is never a completion
  });

  it.each([
    ["idle", "NEW JOURNEY", "Your buddy is waiting at the trailhead", "READY", "When you are ready, we can set out together.", "READY · SESSION 03"],
    ["focus", "FOCUS CAMP", "Your focus journey is under way", "CHECKPOINT 2 / 4", "52% · Keep your current rhythm; your buddy is with you.", "FOCUS · SESSION 03"],
    ["paused", "CAMP PAUSED", "The journey is paused", "PAUSED", "The route is paused. Continue when you are ready.", "FOCUS · SESSION 03"],
    ["rest", "REST CAMP", "Take a quiet moment to recover", "RECOVER", "Look away for a moment and take a sip of water.", "FOCUS · SESSION 03"],
    ["complete", "CHECKPOINT REACHED", "This stretch of the journey is complete", "COMPLETE", "Complete! Your buddy has reached the next checkpoint.", "FOCUS COMPLETE · +1 SESSION"],
  ] as const)("%s texts", (state, title, subtitle, tag, message, note) => {
    const phase = state === "idle" ? "idle" : "focus";
    expect(campTexts(en, state, phase, 0.52, 3)).toEqual({ title, subtitle, tag, message, note });
  });

  it("writes the Chinese phase note with the phase as it stands and the count unpadded", () => {
    expect(campTexts(zh, "rest", "shortBreak", 0, 3).note).toBe("短休息 · 第 3 次");
    expect(campTexts(en, "rest", "longBreak", 0, 12).note).toBe("LONG BREAK · SESSION 12");
  });

  it("keeps the pet 4.5 px inside both ends of the route", () => {
    expect(petLeft(0)).toBe("calc(0% + 4.5px)");
    expect(petLeft(0.5)).toBe("calc(50% + 0px)");
    expect(petLeft(1)).toBe("calc(100% - 4.5px)");
  });
});

// ---- the rendered popover against a stand-in bridge -----------------------------

const settle = async () => {
  for (let i = 0; i < 6; i++) await act(async () => await Promise.resolve());
};

const STATS = {
  focus_heatmap: [],
  focus_hourly_summary: [],
  focus_streak: { currentStreakDays: 6, longestStreakDays: 9 },
  focus_statistics: { totalFocusSeconds: 9000, todayFocusSeconds: 0, todaySessions: 3, totalSessions: 6, currentStreakDays: 6, longestStreakDays: 9 },
};

describe("popover view", () => {
  let root: HTMLElement;
  let h: Host;
  const q = (selector: string) => root.querySelector(selector) as HTMLElement;
  const text = (selector: string) => q(selector).textContent;
  const tick = async (patch: Partial<TimerSnapshot>) => {
    await act(() => dispatch("timer:tick", snap(patch)));
  };
  const press = async (label: string) => {
    const button = [...root.querySelectorAll("button")].find((b) => b.textContent === label);
    if (!button) throw new Error(`no ${label} button`);
    await act(() => button.click());
    await settle();
  };

  beforeEach(async () => {
    vi.useFakeTimers({ now: 1_000_000, toFake: ["setTimeout", "clearTimeout", "Date"] });
    timer.store.set({ ...DEFAULT_SNAPSHOT });
    settings.store.set({ ...DEFAULT_SETTINGS, language: "en" });
    h = host({ ...STATS, timer_get_state: snap({ phase: "focus", isRunning: true, remainingSeconds: 720 }) });
    root = document.createElement("div");
    document.body.append(root);
    await act(() => render(<PopoverView />, root));
    await settle();
  });

  afterEach(() => {
    render(null, root);
    root.remove();
    delete window.webkit;
    vi.useRealTimers();
  });

  it("shows the running focus period: countdown, checkpoint, route and today's figures", () => {
    expect(q(".view-popover").dataset.campState).toBe("focus");
    expect(q("section.camp").getAttribute("aria-label")).toBe("Tandlet timer");
    expect(text(".camp-countdown")).toBe("12:00");
    expect(text(".camp-tag")).toBe("CHECKPOINT 2 / 4");
    expect(text(".camp-message")).toMatch(/^52% · /);
    expect(text(".camp-note")).toBe("FOCUS · SESSION 03");
    const route = q('[role="progressbar"]');
    expect(route.getAttribute("aria-label")).toBe("Focus journey route");
    expect(route.getAttribute("aria-valuenow")).toBe("52");
    expect(root.querySelectorAll(".camp-segment.is-filled")).toHaveLength(10);
    expect(root.querySelectorAll(".camp-segment")).toHaveLength(20);
    expect(q(".camp-pet").style.left).toBe("calc(52% - 0.18px)");
    expect([...root.querySelectorAll(".camp-cell")].map((c) => c.textContent)).toEqual(["TODAY3", "STREAK6D", "FOCUS0M"]);
    expect(q(".camp-status").getAttribute("aria-label")).toBe("Today’s focus status");
    expect(q(".camp-button.is-primary").textContent).toBe("PAUSE");
  });

  it("shows the completion for 5 s, then the break", async () => {
    await tick({ phase: "shortBreak", remainingSeconds: 300, totalSeconds: 300, completedFocusSessions: 1 });
    expect(q(".view-popover").dataset.campState).toBe("complete");
    expect(text(".camp-note")).toBe("FOCUS COMPLETE · +1 SESSION");
    expect(q('[role="progressbar"]').getAttribute("aria-valuenow")).toBe("100");
    expect(root.querySelectorAll(".camp-segment.is-filled")).toHaveLength(20);
    expect(q(".camp-button.is-primary").textContent).toBe("START");
    await act(() => { vi.advanceTimersByTime(4999); });
    expect(q(".view-popover").dataset.campState).toBe("complete");
    await act(() => { vi.advanceTimersByTime(1); });
    expect(q(".view-popover").dataset.campState).toBe("rest");
    expect(text(".camp-title")).toBe("REST CAMP");
    expect(root.querySelectorAll(".camp-segment.is-filled")).toHaveLength(0);
  });

  it("goes straight to rest when a skipped focus period is not counted", async () => {
    await tick({ phase: "shortBreak", remainingSeconds: 300, totalSeconds: 300, completedFocusSessions: 0 });
    expect(q(".view-popover").dataset.campState).toBe("rest");
  });

  it("leaves the completion at once when a control is pressed, and takes the command's reply", async () => {
    await tick({ phase: "shortBreak", remainingSeconds: 300, totalSeconds: 300, completedFocusSessions: 1 });
    h.replies.timer_start = snap({ phase: "shortBreak", isRunning: true, remainingSeconds: 300, totalSeconds: 300, completedFocusSessions: 1 });
    await act(() => { vi.advanceTimersByTime(2000); });
    await press("START");
    expect(h.calls.at(-1)?.cmd).toBe("timer_start");
    expect(q(".view-popover").dataset.campState).toBe("rest");
    expect(q(".camp-button.is-primary").textContent).toBe("PAUSE");
  });

  it("pauses: CAMP PAUSED, RESUME, the pet standing where it was", async () => {
    h.replies.timer_pause = snap({ phase: "focus", isPaused: true, remainingSeconds: 720 });
    await press("PAUSE");
    expect(q(".view-popover").dataset.campState).toBe("paused");
    expect(text(".camp-title")).toBe("CAMP PAUSED");
    expect(q(".camp-button.is-primary").textContent).toBe("RESUME");
    expect(q(".camp-pet").style.left).toBe("calc(52% - 0.18px)");
    h.replies.timer_resume = new Error("Timer state is unavailable");
    await press("RESUME"); // a failed command leaves the store as it was
    expect(q(".view-popover").dataset.campState).toBe("paused");
  });

  it.each([
    ["SKIP", "timer_skip"],
    ["RESET", "timer_reset"],
    ["ACTIVITY", "activity_open"],
    ["LOADOUT", "settings_open"],
  ])("%s calls %s", async (label, cmd) => {
    await press(label);
    expect(h.calls.at(-1)?.cmd).toBe(cmd);
  });

  it("follows the saved language, and names it on the document", async () => {
    expect(document.documentElement.lang).toBe("en");
    await act(() => settings.store.set({ language: "zh" }));
    expect(document.documentElement.lang).toBe("zh-Hans");
    expect(q(".camp-pet-canvas").getAttribute("aria-label")).toBe(zh.petNames[settings.store.get().petSpecies]);
    expect(q(".camp-button.is-primary").textContent).toBe("暂停");
    expect(text(".camp-note")).toBe("专注 · 第 3 次");
    expect([...root.querySelectorAll(".camp-link")].map((b) => b.textContent)).toEqual(["活动", "配置"]);
  });
});
