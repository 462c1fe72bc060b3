// When the settings window asks for an automatic update check: due at most once a day,
// 10 s after the saved settings allow it, and rescheduled only when they change their mind.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS, type SettingsState } from "../src/stores/settings";
import { createStore } from "../src/stores/store";
import { followAutomaticChecks, isAutomaticCheckDue, readLastAutomaticCheck, scheduleAutomaticCheck } from "../src/update/automaticCheck";

const HOUR = 3_600_000;

describe("automatic update checks", () => {
  it.each([
    [null, true],
    [0, true],
    [1_000_000 - 24 * HOUR, true],
    [1_000_000 - 23 * HOUR, false],
    [1_000_000 - 24 * HOUR + 1, false],
    [1_000_000 + HOUR, false], // a record from the future
  ])("last automatic check %o: due %s at 1e6", (last, due) => {
    expect(isAutomaticCheckDue(last, 1_000_000 + (last === 0 ? 24 * HOUR : 0))).toBe(due);
  });

  it.each([
    [null, null],
    ["", null],
    ["abc", null],
    ["-5", null],
    ["Infinity", null],
    ["1700000000000", 1_700_000_000_000],
  ])("stored record %o reads as %o", (raw, expected) => {
    expect(readLastAutomaticCheck({ getItem: () => raw })).toBe(expected);
  });

  describe("scheduler", () => {
    beforeEach(() => vi.useFakeTimers({ now: 100 * 24 * HOUR }));
    afterEach(() => vi.useRealTimers());
    const run = (inputs: { hasLoadedSettings: boolean; autoCheckUpdates: boolean }, agoHours: number | null) => {
      const request = vi.fn(() => Promise.reject(new Error("refused"))); // failures are ignored
      const cancel = scheduleAutomaticCheck(inputs, {
        lastCheckAt: () => (agoHours === null ? null : Date.now() - agoHours * HOUR),
        now: Date.now,
        request,
      });
      return { request, cancel };
    };
    const on = { hasLoadedSettings: true, autoCheckUpdates: true };

    it.each([
      [on, null, 1],
      [on, 24, 1],
      [on, 23, 0],
      [{ hasLoadedSettings: false, autoCheckUpdates: true }, null, 0],
      [{ hasLoadedSettings: true, autoCheckUpdates: false }, 48, 0],
    ])("%o, last check %s h ago: %i request 10 s later", (inputs, ago, count) => {
      const { request } = run(inputs, ago);
      vi.advanceTimersByTime(9_999);
      expect(request).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(request).toHaveBeenCalledTimes(count);
      vi.advanceTimersByTime(10 * 24 * HOUR); // no periodic re-check
      expect(request).toHaveBeenCalledTimes(count);
    });

    it("is cancelled when the inputs change before it fires", () => {
      const { request, cancel } = run(on, null);
      vi.advanceTimersByTime(5_000);
      cancel();
      vi.advanceTimersByTime(60_000);
      expect(request).not.toHaveBeenCalled();
    });
  });

  describe("following the saved settings", () => {
    beforeEach(() => vi.useFakeTimers({ now: 100 * 24 * HOUR }));
    afterEach(() => vi.useRealTimers());
    const start = (last: number | null = null) => {
      const store = createStore<SettingsState>({ ...DEFAULT_SETTINGS, isLoading: false, isSaving: false, hasLoadedSettings: false, error: null });
      const request = vi.fn(() => Promise.resolve());
      const stop = followAutomaticChecks(store, { lastCheckAt: () => last, now: Date.now, request });
      return { store, request, stop };
    };

    it("asks 10 s after the settings load, once, however often other settings change", () => {
      const { store, request } = start();
      vi.advanceTimersByTime(60_000);
      expect(request).not.toHaveBeenCalled(); // not before the saved settings are known
      store.set({ hasLoadedSettings: true });
      vi.advanceTimersByTime(5_000);
      store.set({ petSpecies: "fox" });
      store.set({ isSaving: true });
      vi.advanceTimersByTime(4_999);
      expect(request).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(request).toHaveBeenCalledTimes(1);
      vi.advanceTimersByTime(10 * 24 * HOUR);
      expect(request).toHaveBeenCalledTimes(1);
    });

    it("drops the pending check when the saved setting turns off, and starts anew when it turns on", () => {
      const { store, request } = start();
      store.set({ hasLoadedSettings: true });
      vi.advanceTimersByTime(9_000);
      store.set({ autoCheckUpdates: false });
      vi.advanceTimersByTime(60_000);
      expect(request).not.toHaveBeenCalled();
      store.set({ autoCheckUpdates: true });
      vi.advanceTimersByTime(9_999);
      expect(request).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(request).toHaveBeenCalledTimes(1);
    });

    it("does nothing after it is stopped, nor when the last check is recent", () => {
      const stopped = start();
      stopped.store.set({ hasLoadedSettings: true });
      stopped.stop();
      const recent = start(Date.now() - HOUR);
      recent.store.set({ hasLoadedSettings: true });
      vi.advanceTimersByTime(60_000);
      expect(stopped.request).not.toHaveBeenCalled();
      expect(recent.request).not.toHaveBeenCalled();
    });
  });
});
