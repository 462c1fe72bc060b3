import { describe, expect, it, vi } from "vitest";
import { dispatch, listen } from "../src/bridge/client";
import { startActivityLoader, type ActivityState } from "../src/stores/activity";
import { createTimerStore, startTimerSubscription } from "../src/stores/timer";
import { fakeBackend, flush } from "./fakes";

const snapshot = (patch = {}) => ({
  phase: "focus",
  remainingSeconds: 1200,
  totalSeconds: 1500,
  completedFocusSessions: 2,
  isRunning: true,
  isPaused: false,
  ...patch,
});

describe("timer subscription", () => {
  it("subscribes to ticks first, then asks for the state once", async () => {
    const backend = fakeBackend();
    const timer = createTimerStore();
    const ready = vi.fn();
    const stop = startTimerSubscription(ready, { timer, call: backend.call });
    await flush();
    expect(backend.calls.map((c) => c.cmd)).toEqual(["timer_get_state"]);
    dispatch("timer:tick", snapshot({ remainingSeconds: 1199 }));
    expect(timer.store.get().remainingSeconds).toBe(1199);
    expect(ready).toHaveBeenCalledTimes(1);
    backend.calls[0].resolve(snapshot());
    await flush();
    expect(ready).toHaveBeenCalledTimes(2);
    stop();
    dispatch("timer:tick", snapshot({ remainingSeconds: 5 }));
    expect(timer.store.get().remainingSeconds).toBe(1200);
  });

  it("is ready after a failed query and drops replies after teardown", async () => {
    const backend = fakeBackend();
    const timer = createTimerStore();
    const ready = vi.fn();
    startTimerSubscription(ready, { timer, call: backend.call });
    await flush();
    backend.calls[0].reject(new Error("Timer state is unavailable"));
    await flush();
    expect(ready).toHaveBeenCalledTimes(1);

    const late = fakeBackend();
    const other = createTimerStore();
    const lateReady = vi.fn();
    const stop = startTimerSubscription(lateReady, { timer: other, call: late.call });
    await flush();
    stop();
    late.calls[0].resolve(snapshot());
    await flush();
    expect(lateReady).not.toHaveBeenCalled();
    expect(other.store.get().phase).toBe("idle");
  });

  it("listens to ticks only while the window is shown and asks for the state each time it shows", async () => {
    const backend = fakeBackend();
    const timer = createTimerStore();
    const listening: string[] = [];
    const trackedListen: typeof listen = (event, handler) =>
      listen(event, handler).then((off) => {
        listening.push(`on ${event}`);
        return () => {
          listening.push(`off ${event}`);
          off();
        };
      });
    const visibility = vi.spyOn(document, "visibilityState", "get");
    visibility.mockReturnValue("hidden");
    const ready = vi.fn();
    const stop = startTimerSubscription(ready, { timer, call: backend.call, listen: trackedListen });
    await flush();
    expect(listening).toEqual([]); // hidden: no ticks, one look at the state
    expect(backend.calls.map((c) => c.cmd)).toEqual(["timer_get_state"]);
    backend.calls[0].resolve(snapshot({ remainingSeconds: 1400 }));
    await flush();
    expect(ready).toHaveBeenCalledTimes(1);
    dispatch("timer:tick", snapshot({ remainingSeconds: 1300 }));
    expect(timer.store.get().remainingSeconds).toBe(1400);

    visibility.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    await flush();
    expect(listening).toEqual(["on timer:tick"]);
    expect(backend.calls.map((c) => c.cmd)).toEqual(["timer_get_state", "timer_get_state"]); // after listening
    backend.calls[1].resolve(snapshot({ remainingSeconds: 1200 }));
    await flush();
    expect(timer.store.get().remainingSeconds).toBe(1200);
    dispatch("timer:tick", snapshot({ remainingSeconds: 1199 }));
    expect(timer.store.get().remainingSeconds).toBe(1199);

    visibility.mockReturnValue("hidden");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(listening).toEqual(["on timer:tick", "off timer:tick"]);
    dispatch("timer:tick", snapshot({ remainingSeconds: 1100 }));
    expect(timer.store.get().remainingSeconds).toBe(1199);
    stop();
    visibility.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    await flush();
    expect(listening).toHaveLength(2);
    visibility.mockRestore();
  });

  it("releases a subscription handle that arrives after teardown", async () => {
    let release: (() => void) | undefined;
    const unlisten = vi.fn();
    const slowListen = () => new Promise<() => void>((resolve) => (release = () => resolve(unlisten)));
    const stop = startTimerSubscription(vi.fn(), { timer: createTimerStore(), call: fakeBackend().call, listen: slowListen });
    stop();
    release?.();
    await flush();
    expect(unlisten).toHaveBeenCalledTimes(1);
  });
});

describe("activity loader", () => {
  const replies: Record<string, unknown> = {
    focus_heatmap: [{ date: "2026-03-01", focusSeconds: 1500, sessionCount: 1 }],
    focus_hourly_summary: [{ hour: 9, focusSeconds: 1500, sessionCount: 1 }],
    focus_streak: { currentStreakDays: 3, longestStreakDays: 5 },
    focus_statistics: { totalFocusSeconds: 9000, todayFocusSeconds: 1500, todaySessions: 1, totalSessions: 6, currentStreakDays: 3, longestStreakDays: 5 },
  };

  it("asks for the 14 days ending today, all four at once, and reloads on phase changes", async () => {
    const backend = fakeBackend();
    const states: ActivityState[] = [];
    const stop = startActivityLoader(14, (s) => states.push(s), { call: backend.call, listen, now: () => new Date(2026, 2, 1, 8) });
    expect(backend.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["focus_heatmap", { startDate: "2026-02-16", endDate: "2026-03-01" }],
      ["focus_hourly_summary", { startDate: "2026-02-16", endDate: "2026-03-01" }],
      ["focus_streak", { today: "2026-03-01" }],
      ["focus_statistics", { today: "2026-03-01" }],
    ]);
    expect(states.at(-1)?.isActivityLoading).toBe(true);
    for (const c of backend.calls) c.resolve(replies[c.cmd]);
    await flush();
    expect(states.at(-1)).toMatchObject({ isActivityLoading: false, data: { streak: { currentStreakDays: 3 } } });

    await flush(); // the phase-change subscription is in place
    dispatch("timer:phase-changed", {});
    expect(backend.calls).toHaveLength(8);
    backend.calls[4].reject(new Error("database is locked"));
    for (const c of backend.calls.slice(5)) c.resolve(replies[c.cmd]);
    await flush();
    expect(states.at(-1)).toMatchObject({ isActivityLoading: false, data: { heatmap: [], streak: { currentStreakDays: 0 } } });
    stop();
  });

  it("keeps the newest load when an older one finishes later", async () => {
    const backend = fakeBackend();
    const states: ActivityState[] = [];
    const stop = startActivityLoader(14, (s) => states.push(s), { call: backend.call, listen });
    await flush();
    dispatch("timer:phase-changed", null);
    for (const c of backend.calls.slice(4)) c.resolve(replies[c.cmd]);
    await flush();
    for (const c of backend.calls.slice(0, 4)) c.reject(new Error("slow and failed"));
    await flush();
    expect(states.at(-1)?.data.statistics.totalSessions).toBe(6);
    stop();
  });

  it("reloads when the window comes back into view, and not while it is hidden", async () => {
    const backend = fakeBackend();
    const stop = startActivityLoader(14, () => undefined, { call: backend.call, listen, now: () => new Date(2026, 2, 2, 0, 5) });
    const visibility = vi.spyOn(document, "visibilityState", "get");
    visibility.mockReturnValue("hidden");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(backend.calls).toHaveLength(4);
    visibility.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(backend.calls.slice(4).map((c) => c.cmd)).toEqual(["focus_heatmap", "focus_hourly_summary", "focus_streak", "focus_statistics"]);
    stop();
    document.dispatchEvent(new Event("visibilitychange"));
    expect(backend.calls).toHaveLength(8);
    visibility.mockRestore();
  });
});
