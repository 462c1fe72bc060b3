// Pausing while away, as the pages show it: the popover's line while the away pause stands,
// and the two rows of the FOCUS tab that keep their own preferences.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { startPageSubscriptions } from "../src/app";
import { dispatch } from "../src/bridge/client";
import { DEFAULT_SETTINGS, settings } from "../src/stores/settings";
import { DEFAULT_SNAPSHOT, timer } from "../src/stores/timer";
import { awayLine, noticeMinutes } from "../src/views/popover/awayNotice";
import { PopoverView } from "../src/views/popover/PopoverView";
import { awayPreferencesOf, clampAwayMinutes } from "../src/stores/awayPreferences";
import { SettingsView } from "../src/views/settings/SettingsView";
import { host, type Host, type Reply } from "./fakes";

const settle = async () => {
  for (let i = 0; i < 8; i++) await act(async () => await Promise.resolve());
};

describe("away texts and values", () => {
  it.each([
    ["en", 12, "Paused while you were away · 12 min"],
    ["en", 1, "Paused while you were away · 1 min"],
    ["zh", 12, "你离开时已暂停 · 12 分钟"],
  ] as const)("%s, %i minutes: %s", (language, minutes, line) => {
    expect(awayLine(language, minutes)).toBe(line);
  });

  it.each([
    [{ minutes: 12 }, 12],
    [{ minutes: null }, null],
    [null, null],
    [{}, null],
    [{ minutes: "12" }, null],
    [{ minutes: 0 }, null],
    [{ minutes: 2.5 }, null],
    [12, null],
  ])("notice %o reads as %o", (payload, minutes) => {
    expect(noticeMinutes(payload)).toBe(minutes);
  });

  it.each([
    [{ pauseWhenAway: false, awayMinutes: 10 }, { pauseWhenAway: false, awayMinutes: 10 }],
    [{ pauseWhenAway: "no", awayMinutes: 0 }, { pauseWhenAway: true, awayMinutes: 3 }],
    [{ awayMinutes: 31 }, { pauseWhenAway: true, awayMinutes: 3 }],
    [{ awayMinutes: 4.5 }, { pauseWhenAway: true, awayMinutes: 3 }],
    [null, { pauseWhenAway: true, awayMinutes: 3 }],
  ])("preferences %o read as %o", (reply, expected) => {
    expect(awayPreferencesOf(reply)).toEqual(expected);
  });

  it.each([
    [0, 1],
    [31, 30],
    ["7", 7],
    ["2.6", 3],
    ["", null],
    ["abc", null],
  ])("minutes %o propose %o", (value, expected) => {
    expect(clampAwayMinutes(value)).toBe(expected);
  });
});

describe("popover line", () => {
  let root: HTMLElement;
  let h: Host;
  const line = () => root.querySelector(".camp-away")?.textContent ?? null;

  const mount = async (notice: unknown, language: "en" | "zh" = "en") => {
    settings.store.set({ ...DEFAULT_SETTINGS, language });
    timer.store.set({ ...DEFAULT_SNAPSHOT });
    h = host({
      focus_heatmap: [],
      focus_hourly_summary: [],
      focus_streak: { currentStreakDays: 0, longestStreakDays: 0 },
      focus_statistics: { totalFocusSeconds: 0, todayFocusSeconds: 0, todaySessions: 0, totalSessions: 0, currentStreakDays: 0, longestStreakDays: 0 },
      timer_get_state: { ...DEFAULT_SNAPSHOT, phase: "focus", isPaused: true, remainingSeconds: 1080 },
      away_notice_get: notice,
    });
    root = document.createElement("div");
    document.body.append(root);
    await act(() => render(<PopoverView />, root));
    await settle();
  };

  afterEach(() => {
    render(null, root);
    root.remove();
    delete window.webkit;
  });

  it("shows the line it is told of at the start, as a status, in place of the message", async () => {
    await mount({ minutes: 12 });
    expect(line()).toBe("Paused while you were away · 12 min");
    expect(root.querySelector(".camp-away")?.getAttribute("role")).toBe("status");
    expect(root.querySelectorAll(".camp-message")).toHaveLength(1);
    expect(h.calls.some((c) => c.cmd === "event:listen" && c.args.event === "away:notice")).toBe(true);
  });

  it("follows the notice: shown when the user is back, gone once they act", async () => {
    await mount({ minutes: null });
    expect(line()).toBeNull();
    const message = root.querySelector(".camp-message")?.textContent;
    await act(() => dispatch("away:notice", { minutes: 4 }));
    expect(line()).toBe("Paused while you were away · 4 min");
    await act(() => dispatch("away:notice", { minutes: null }));
    expect(line()).toBeNull();
    expect(root.querySelector(".camp-message")?.textContent).toBe(message);
  });

  it("speaks the page's language", async () => {
    await mount({ minutes: 12 }, "zh");
    expect(line()).toBe("你离开时已暂停 · 12 分钟");
  });
});

describe("FOCUS tab rows", () => {
  let root: HTMLElement;
  let h: Host;
  let stopPage: () => void;
  const byLabel = <T extends HTMLElement = HTMLButtonElement>(label: string) =>
    root.querySelector(`[aria-label="${label}"]`) as T;
  const click = async (el: HTMLElement) => {
    await act(() => el.click());
    await settle();
  };

  const mount = async (replies: Record<string, Reply>) => {
    h = host({
      settings_get: { ...DEFAULT_SETTINGS, language: "en" },
      timer_get_state: DEFAULT_SNAPSHOT,
      ...replies,
    });
    root = document.createElement("div");
    document.body.append(root);
    stopPage = startPageSubscriptions();
    await act(() => render(<SettingsView />, root));
    await settle();
    const focusTab = [...root.querySelectorAll("button")].find((b) => b.textContent === "FOCUS");
    if (!focusTab) throw new Error("no FOCUS tab");
    await click(focusTab);
  };
  const sets = () => h.calls.filter((c) => c.cmd === "away_preferences_set").map((c) => c.args);

  beforeEach(() => {
    settings.store.set({ ...DEFAULT_SETTINGS, isLoading: false, isSaving: false, hasLoadedSettings: false, error: null });
  });
  afterEach(() => {
    stopPage();
    render(null, root);
    root.remove();
    delete window.webkit;
  });

  const saving = (args: Record<string, unknown>) => ({ pauseWhenAway: true, awayMinutes: 3, ...args });

  it("shows the stored preferences, keyboard-reachable, in the FOCUS panel", async () => {
    await mount({ away_preferences_get: { pauseWhenAway: false, awayMinutes: 10 } });
    const toggle = byLabel("PAUSE WHEN AWAY");
    const field = byLabel<HTMLInputElement>("AWAY AFTER IDLE (MIN)");
    expect(toggle.getAttribute("aria-pressed")).toBe("false");
    expect(field.value).toBe("10");
    for (const el of [toggle, field, byLabel("AWAY AFTER IDLE (MIN) -"), byLabel("AWAY AFTER IDLE (MIN) +")]) {
      expect(el.tabIndex).toBe(0);
      expect(el.closest('[role="tabpanel"]')?.hasAttribute("hidden")).toBe(false);
    }
  });

  it.each([
    ["the switch", "PAUSE WHEN AWAY", { pauseWhenAway: false }],
    ["−", "AWAY AFTER IDLE (MIN) -", { awayMinutes: 2 }],
    ["+", "AWAY AFTER IDLE (MIN) +", { awayMinutes: 4 }],
  ])("%s saves at once through its own command", async (_, label, expected) => {
    await mount({ away_preferences_get: { pauseWhenAway: true, awayMinutes: 3 }, away_preferences_set: saving });
    await click(byLabel(label));
    expect(sets()).toEqual([expected]);
    expect(h.calls.some((c) => c.cmd === "settings_save")).toBe(false);
    expect(root.querySelector(".lo-unsaved")).toBeNull();
  });

  it("keeps the old values when the save is refused", async () => {
    await mount({
      away_preferences_get: { pauseWhenAway: true, awayMinutes: 30 },
      away_preferences_set: new Error("invalid value for awayMinutes: 31"),
    });
    await click(byLabel("PAUSE WHEN AWAY"));
    expect(byLabel("PAUSE WHEN AWAY").getAttribute("aria-pressed")).toBe("true");
    await click(byLabel("AWAY AFTER IDLE (MIN) +"));
    expect(sets()).toEqual([{ pauseWhenAway: false }]); // 30 is the most: nothing to ask
    expect(byLabel<HTMLInputElement>("AWAY AFTER IDLE (MIN)").value).toBe("30");
  });

  it("reads as the defaults when the back end cannot say", async () => {
    await mount({ away_preferences_get: new Error("not hosted") });
    expect(byLabel("PAUSE WHEN AWAY").getAttribute("aria-pressed")).toBe("true");
    expect(byLabel<HTMLInputElement>("AWAY AFTER IDLE (MIN)").value).toBe("3");
  });
});
