import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS, settings } from "../src/stores/settings";
import { ActivityView } from "../src/views/activity/ActivityView";
import { flush } from "./fakes";

type Reply = (args: Record<string, unknown>) => unknown;

const HISTORY: Record<string, Reply> = {
  focus_heatmap: () => [
    { date: "2026-03-31", focusSeconds: 3000, sessionCount: 2 },
    { date: "2026-04-01", focusSeconds: 4500, sessionCount: 3 },
  ],
  focus_hourly_summary: () => Array.from({ length: 24 }, (_, hour) => ({ hour, focusSeconds: hour === 9 ? 7500 : 0, sessionCount: hour === 9 ? 5 : 0 })),
  focus_streak: () => ({ currentStreakDays: 2, longestStreakDays: 8 }),
  focus_statistics: () => ({ totalFocusSeconds: 7500, todayFocusSeconds: 4500, todaySessions: 3, totalSessions: 5, currentStreakDays: 2, longestStreakDays: 8 }),
};

let root: HTMLElement;
let calls: { cmd: string; args: Record<string, unknown> }[];
let release: () => void;

/** A hosted page whose statistics replies wait until the test releases them. */
function host(replies: Record<string, Reply>) {
  calls = [];
  let open: () => void = () => undefined;
  const gate = new Promise<void>((resolve) => (open = resolve));
  release = open;
  window.webkit = {
    messageHandlers: {
      tandlet: {
        postMessage: async ({ cmd, args }) => {
          calls.push({ cmd, args });
          if (cmd === "settings_get") return JSON.stringify(settings.store.get());
          if (cmd === "window:set_size") throw new Error("window:set_size not allowed by the capability");
          if (cmd === "activity_hide") throw new Error("Activity window is unavailable");
          await gate;
          const reply = replies[cmd];
          if (!reply) throw new Error("Failed to open session database: disk I/O error");
          return JSON.stringify(reply(args));
        },
      },
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"], now: new Date(2026, 3, 1, 10) });
  settings.applySettings({ ...DEFAULT_SETTINGS, language: "en" });
  root = document.createElement("div");
  document.body.append(root);
});

afterEach(() => {
  render(null, root);
  root.remove();
  delete window.webkit;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Renders the view and lets its effects and pending replies run. */
const mount = () => act(() => render(<ActivityView />, root));
const settle = async () => {
  for (let i = 0; i < 4; i++) await act(flush);
};

const $ = (selector: string) => root.querySelector<HTMLElement>(selector)!;
const $$ = (selector: string) => [...root.querySelectorAll<HTMLElement>(selector)];
const tabs = () => $$('[role="tab"]');
const selected = () => tabs().find((t) => t.getAttribute("aria-selected") === "true")!;

describe("activity view", () => {
  it("loads 84 days, stays busy until the replies arrive, and then shows them", async () => {
    host(HISTORY);
    await mount();
    expect(calls.find((c) => c.cmd === "focus_heatmap")?.args).toEqual({ startDate: "2026-01-08", endDate: "2026-04-01" });
    expect(calls.find((c) => c.cmd === "window:set_size")?.args).toEqual({ width: 680, height: 850 });
    expect($('[role="tabpanel"]').getAttribute("aria-busy")).toBe("true");
    expect($(".xp-footer-status").textContent).toBe("LOADING LOCAL FOCUS…");

    release();
    await settle();
    expect($('[role="tabpanel"]').getAttribute("aria-busy")).toBe("false");
    expect($(".xp-footer-status").textContent).toBe("LOCAL FOCUS RECORDS");
    expect($(".xp-streak-days").textContent).toBe("2");

    const diamonds = $$(".xp-diamond-cell");
    expect(diamonds).toHaveLength(35);
    expect(diamonds.at(-1)!.getAttribute("aria-label")).toBe("2026-04-01 · Long journey · 75 minutes · 3 Focus sessions");
    expect(diamonds.at(-1)!.querySelector(".xp-today")).not.toBeNull();
    // Tooltips of the outer columns keep to their edge of the view.
    expect(diamonds.map((d) => (d.classList.contains("xp-tip-left") ? "L" : d.classList.contains("xp-tip-right") ? "R" : "-")).slice(0, 8).join("")).toBe("L-----RL");
    expect($(".xp-checkpoint-value").textContent).toBe("2 / 3 DAYS");
    expect($(".xp-buddy-text").textContent).toBe("09:00 is your most common Focus start. This week is 125 minutes ahead of last week.");
  });

  it("shows the empty record when a load fails, and the close button calls activity_hide", async () => {
    host({});
    await mount();
    release();
    await settle();
    expect($(".xp-footer-status").textContent).toBe("LOCAL FOCUS RECORDS");
    expect($$(".xp-diamond-cell").every((d) => d.dataset.level === "0")).toBe(true);

    tabs()[1].click();
    await settle();
    expect($(".xp-trail-empty").textContent).toBe("No Focus records in the last eight weeks");
    expect(root.textContent).toContain("No start-hour data yet");
    expect(root.textContent).toContain("NO PRIOR-WEEK BASELINE");

    tabs()[2].click();
    await settle();
    expect($(".xp-unlocked-count").textContent).toBe("0 / 18");
    expect($(".xp-next-name").textContent).toBe("Three-Day Crew");
    expect($(".xp-next-status").textContent).toBe("0 / 3 DAYS");
    expect($$(".xp-badge")).toHaveLength(18);

    $(".xp-done").click();
    await settle();
    expect(calls.filter((c) => c.cmd === "activity_hide")).toHaveLength(1);
    expect($(".xp-done").textContent).toBe("Done");
  });

  it("shows the Chinese tab labels", async () => {
    host(HISTORY);
    settings.applySettings({ ...DEFAULT_SETTINGS, language: "zh" });
    await mount();
    expect(tabs().map((t) => t.textContent)).toEqual(["地图 MAP", "洞察 INSIGHTS", "徽章 BADGES"]);
    expect($('[role="tablist"]').getAttribute("aria-label")).toBe("Activity 页面");
    expect($(".xp-eyebrow").textContent).toBe("EXPEDITION LOG");
    expect($(".xp-done").textContent).toBe("完成");
    expect(document.documentElement.lang).toBe("zh-Hans");
    expect($(".xp-avatar canvas").getAttribute("aria-label")).toBe("Current pet: tomato");
  });
});

describe("tab keys", () => {
  it.each([
    ["ArrowRight", 0, 1],
    ["ArrowRight", 2, 0],
    ["ArrowLeft", 0, 2],
    ["ArrowLeft", 1, 0],
    ["Home", 2, 0],
    ["End", 0, 2],
  ])("%s on tab %i selects tab %i and focuses it on the next frame", async (key, from, to) => {
    host(HISTORY);
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => frames.push(cb));
    await mount();
    tabs()[from].click();
    await settle();
    tabs()[from].focus();

    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
    tabs()[from].dispatchEvent(event);
    await flush();
    expect(event.defaultPrevented).toBe(true);
    expect(selected()).toBe(tabs()[to]);
    expect($('[role="tabpanel"]').getAttribute("aria-labelledby")).toBe(tabs()[to].id);
    expect(tabs().map((t) => t.tabIndex)).toEqual([0, 1, 2].map((i) => (i === to ? 0 : -1)));
    expect(document.activeElement).toBe(tabs()[from]);

    frames.splice(0).forEach((cb) => cb(0));
    expect(document.activeElement).toBe(tabs()[to]);
  });

  it.each(["ArrowDown", "Enter", "a"])("%s does nothing", async (key) => {
    host(HISTORY);
    await mount();
    tabs()[1].click();
    await settle();
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
    tabs()[1].dispatchEvent(event);
    await flush();
    expect(event.defaultPrevented).toBe(false);
    expect(selected()).toBe(tabs()[1]);
  });

  it("keeps only the selected tab in the keyboard order", async () => {
    host(HISTORY);
    await mount();
    expect(tabs().map((t) => [t.textContent, t.tabIndex])).toEqual([
      ["MAP", 0],
      ["INSIGHTS", -1],
      ["BADGES", -1],
    ]);
  });
});
