import { render } from "preact";
import { type Host, host, type Reply } from "./fakes";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startPageSubscriptions } from "../src/app";
import { dispatch } from "../src/bridge/client";
import { type AppSettings, DEFAULT_SETTINGS, settings } from "../src/stores/settings";
import { DEFAULT_SNAPSHOT, timer } from "../src/stores/timer";
import { LAST_AUTOMATIC_CHECK_KEY } from "../src/update/automaticCheck";
import { update } from "../src/update/store";
import { activePreset, clampDuration } from "../src/views/settings/model";
import { SettingsView } from "../src/views/settings/SettingsView";

const HOUR = 3_600_000;

describe("loadout rules", () => {
  it.each([
    ["0", 180, 1],
    ["", 180, 1],
    ["abc", 180, 1],
    ["500", 180, 180],
    ["-3", 60, 1],
    ["2.7", 60, 2], // whole minutes only: the back end refuses fractions
    [0, 12, 1], // "−" at 1
    [13, 12, 12], // "+" at 12
    [45, 120, 45],
  ])("%o with limit %i stores %i", (value, max, expected) => {
    expect(clampDuration(value, max)).toBe(expected);
  });

  it.each([
    [{ focusMinutes: 25, shortBreakMinutes: 5, longBreakMinutes: 15, longBreakInterval: 4 }, "classic"],
    [{ focusMinutes: 50, shortBreakMinutes: 10, longBreakMinutes: 30, longBreakInterval: 3 }, "deep"],
    [{ focusMinutes: 25, shortBreakMinutes: 5, longBreakMinutes: 15, longBreakInterval: 5 }, "custom"],
    [{ focusMinutes: 50, shortBreakMinutes: 10, longBreakMinutes: 30, longBreakInterval: 4 }, "custom"],
  ])("%o is %s", (set, expected) => {
    expect(activePreset(set)).toBe(expected);
  });
});

// ---- the rendered loadout against a stand-in bridge ------------------------------

const settle = async () => {
  for (let i = 0; i < 8; i++) await act(async () => await Promise.resolve());
};

const SAVED: AppSettings = { ...DEFAULT_SETTINGS, language: "en", petSpecies: "fox", pixelTheme: "neon" };

describe("loadout view", () => {
  let root: HTMLElement;
  let h: Host;
  let stopPage: () => void;
  const q = <T extends HTMLElement = HTMLElement>(selector: string) => root.querySelector(selector) as T;
  const byLabel = <T extends HTMLElement = HTMLButtonElement>(label: string) => q<T>(`[aria-label="${label}"]`);
  const buttonByText = (text: string) => {
    const button = [...root.querySelectorAll("button")].find((b) => b.textContent === text);
    if (!button) throw new Error(`no button ${text}`);
    return button;
  };
  const click = async (el: HTMLElement) => {
    await act(() => el.click());
    await settle();
  };
  const key = async (el: HTMLElement, k: string) => {
    await act(() => { el.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true })); });
  };
  const type = async (el: HTMLInputElement, value: string) => {
    await act(() => {
      el.value = value;
      el.dispatchEvent(new Event("input", { bubbles: true }));
    });
  };
  const unsaved = () => root.querySelector(".lo-unsaved")?.textContent ?? null;
  const saves = () => h.calls.filter((c) => c.cmd === "settings_save").map((c) => c.args.settings as AppSettings);

  const mount = async (replies: Record<string, Reply> = {}) => {
    h = host({
      settings_get: SAVED,
      settings_save: (args: Record<string, unknown>) => args.settings,
      timer_get_state: DEFAULT_SNAPSHOT,
      "app:version": "1.4.2",
      "autostart:is_enabled": false,
      ...replies,
    });
    root = document.createElement("div");
    document.body.append(root);
    stopPage = startPageSubscriptions();
    await act(() => render(<SettingsView />, root));
    await settle();
  };

  beforeEach(() => {
    settings.store.set({ ...DEFAULT_SETTINGS, isLoading: false, isSaving: false, hasLoadedSettings: false, error: null });
    timer.store.set({ ...DEFAULT_SNAPSHOT });
    update.store.set({ currentVersion: "—", availability: null });
    localStorage.clear();
  });

  afterEach(() => {
    render(null, root);
    stopPage();
    root.remove();
    delete window.webkit;
    vi.useRealTimers();
  });

  it("shows the saved settings, sizes its window, and follows changes while nothing is edited", async () => {
    await mount();
    expect(h.calls.map((c) => c.cmd)).toEqual(expect.arrayContaining(["settings_get", "window:set_size", "autostart:is_enabled", "timer_get_state"]));
    expect(h.calls.find((c) => c.cmd === "window:set_size")?.args).toEqual({ width: 440, height: 660 });
    expect(q(".view-settings").dataset.pixelTheme).toBe("neon");
    expect(q(".lo-stage-camp").textContent).toBe("FOX CUB CAMP");
    expect([...root.querySelectorAll(".lo-stage-line")].slice(0, 2).map((p) => p.textContent)).toEqual(["PANEL · READY", "THEME / NEON CYBER"]);
    expect(byLabel("Fox Cub").getAttribute("aria-pressed")).toBe("true");
    expect(unsaved()).toBeNull();

    await act(() => dispatch("settings:changed", { ...SAVED, petSpecies: "pig" }));
    expect(q(".lo-stage-camp").textContent).toBe("PIGLET CAMP");
  });

  it("keeps unsaved edits when the settings change elsewhere, and saves them", async () => {
    await mount();
    await click(byLabel("Kitten"));
    expect(unsaved()).toBe("● UNSAVED CHANGES");
    await act(() => dispatch("settings:changed", { ...SAVED, petSpecies: "pig", focusMinutes: 40 }));
    expect(byLabel("Kitten").getAttribute("aria-pressed")).toBe("true");
    await click(buttonByText("SAVE"));
    expect(saves().at(-1)).toMatchObject({ petSpecies: "kitten", focusMinutes: 25 }); // the edit froze the working copy
    expect(unsaved()).toBeNull();
  });

  it("shows SAVING while the save runs; a failed save keeps the edits and shows the error", async () => {
    let release!: (v: unknown) => void;
    await mount({ settings_save: () => new Promise((resolve) => (release = resolve)) });
    await click(byLabel("Soft Pink"));
    expect(q(".view-settings").dataset.pixelTheme).toBe("pink"); // restyled before saving
    await click(buttonByText("SAVE"));
    expect(buttonByText("SAVING").disabled).toBe(true);
    release(new Error("Failed to write settings /home/u/.config/tandlet/settings.json: disk full"));
    await settle();
    expect(q('[role="alert"]').textContent).toBe("Failed to write settings /home/u/.config/tandlet/settings.json: disk full");
    expect(unsaved()).toBe("● UNSAVED CHANGES");
    expect(byLabel("Soft Pink").getAttribute("aria-pressed")).toBe("true");
    expect(buttonByText("SAVE").disabled).toBe(false);
  });

  it("takes the normalised reply after a successful save", async () => {
    await mount({ settings_save: (args: Record<string, unknown>) => ({ ...(args.settings as object), petSpecies: "whitePup" }) });
    await click(byLabel("Bunny"));
    await click(buttonByText("SAVE"));
    expect(byLabel("Tiny Tomato").getAttribute("aria-pressed")).toBe("true");
    expect(unsaved()).toBeNull();
    expect(root.querySelector('[role="alert"]')).toBeNull();
  });

  it("clamps the steppers and marks the matching preset", async () => {
    await mount();
    await click(buttonByText("FOCUS"));
    const field = byLabel<HTMLInputElement>("FOCUS DURATION");
    await type(field, "500");
    await type(field, "");
    expect(field.value).toBe(""); // what was typed stays while the field has the focus…
    await act(() => { field.dispatchEvent(new FocusEvent("blur")); });
    expect(field.value).toBe("1"); // …the stored value is the clamped one
    await click(byLabel("FOCUS DURATION -"));
    expect(field.value).toBe("1");
    for (let i = 0; i < 10; i++) await click(byLabel("LONG BREAK INTERVAL +"));
    expect(byLabel<HTMLInputElement>("LONG BREAK INTERVAL").value).toBe("12");
    expect(buttonByText("CUSTOM").getAttribute("aria-pressed")).toBe("true");

    await click(buttonByText("DEEP 50 / 10"));
    expect(buttonByText("DEEP 50 / 10").getAttribute("aria-pressed")).toBe("true");
    expect(buttonByText("CUSTOM").getAttribute("aria-pressed")).toBe("false");
    expect(q(".lo-stage-focus").textContent).toContain("50M WORK · 10M REST");
    await click(buttonByText("CUSTOM")); // does nothing
    await click(buttonByText("SAVE"));
    expect(saves().at(-1)).toMatchObject({ focusMinutes: 50, shortBreakMinutes: 10, longBreakMinutes: 30, longBreakInterval: 3 });
  });

  it("opens the language list by keys, closes it by Escape and focus loss, and turns the view Chinese at once", async () => {
    await mount();
    await click(buttonByText("SYSTEM"));
    const combo = q<HTMLButtonElement>('[role="combobox"]');
    const list = q('[role="listbox"]');
    expect(combo.textContent).toContain("English");
    for (const k of ["ArrowDown", "Enter", " "]) {
      await key(combo, k);
      expect(combo.getAttribute("aria-expanded")).toBe("true");
      expect(list.hidden).toBe(false);
      await key(combo, "Escape");
      expect(combo.getAttribute("aria-expanded")).toBe("false");
    }
    await click(combo);
    expect(list.hidden).toBe(false);
    await act(() => { combo.dispatchEvent(new FocusEvent("focusout", { bubbles: true, relatedTarget: document.body })); });
    expect(list.hidden).toBe(true);

    await click(combo);
    const chinese = [...list.querySelectorAll('[role="option"]')].find((o) => o.textContent === "中文") as HTMLElement;
    await click(chinese);
    expect(list.hidden).toBe(true);
    expect([...root.querySelectorAll(".lo-tab")].map((b) => b.textContent)).toEqual(["伙伴", "专注", "系统"]);
    expect(q(".lo-stage-camp").textContent).toBe("小狐狸营地");
    expect(settings.store.get().language).toBe("en"); // other windows change only after saving
  });

  it("is a tab list whose tabs each control their panel", async () => {
    await mount();
    const tabs = [...root.querySelectorAll<HTMLElement>('[role="tab"]')];
    expect(q('[role="tablist"]').getAttribute("aria-label")).toBe("Settings sections");
    expect(tabs.map((t) => t.textContent)).toEqual(["BUDDY", "FOCUS", "SYSTEM"]);
    for (const tab of tabs) {
      const panel = root.querySelector(`#${tab.getAttribute("aria-controls")}`)!;
      expect(panel.getAttribute("role")).toBe("tabpanel");
      expect(panel.getAttribute("aria-labelledby")).toBe(tab.id);
    }
    const state = () => tabs.map((t) => [t.getAttribute("aria-selected"), t.tabIndex]);
    expect(state()).toEqual([["true", 0], ["false", -1], ["false", -1]]);
    await click(buttonByText("SYSTEM"));
    expect(state()).toEqual([["false", -1], ["false", -1], ["true", 0]]);
    expect([...root.querySelectorAll<HTMLElement>(".lo-panel")].map((p) => p.hidden)).toEqual([true, true, false]);
  });

  it("lists the Linux system rows: no dock icon, which Linux desktops do not have", async () => {
    await mount();
    await click(buttonByText("SYSTEM"));
    const rows = [...root.querySelectorAll(".lo-panel:not([hidden]) .lo-row-label")].map((l) => l.textContent);
    expect(rows).toContain("LANGUAGE");
    expect(rows).not.toContain("DOCK ICON");
  });

  it.each([
    ["ArrowRight", 0, 1],
    ["ArrowRight", 2, 0],
    ["ArrowLeft", 0, 2],
    ["ArrowLeft", 2, 1],
    ["Home", 2, 0],
    ["End", 0, 2],
  ])("%s on tab %i selects tab %i and moves the focus there on the next frame", async (k, from, to) => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => frames.push(cb));
    await mount();
    const tabs = () => [...root.querySelectorAll<HTMLElement>('[role="tab"]')];
    await click(tabs()[from]);
    tabs()[from].focus();
    await key(tabs()[from], k);
    await settle();
    expect(tabs().map((t) => t.getAttribute("aria-selected") === "true")).toEqual([0, 1, 2].map((i) => i === to));
    expect([...root.querySelectorAll<HTMLElement>(".lo-panel")].map((p) => !p.hidden)).toEqual([0, 1, 2].map((i) => i === to));
    frames.splice(0).forEach((cb) => cb(0));
    expect(document.activeElement).toBe(tabs()[to]);
    vi.restoreAllMocks();
  });

  it("names the document language after the working copy, before saving", async () => {
    await mount();
    expect(document.documentElement.lang).toBe("en");
    await click(buttonByText("SYSTEM"));
    await click(q(".lo-dropdown-button"));
    await click([...root.querySelectorAll<HTMLElement>('[role="option"]')].find((o) => o.textContent === "中文")!);
    expect(document.documentElement.lang).toBe("zh-Hans");
    expect(settings.store.get().language).toBe("en");
  });

  it("shows a saved notch mode by name with neither habitat pressed, and keeps it on save", async () => {
    await mount({ settings_get: { ...SAVED, displayMode: "notch" } });
    expect(q(".lo-stage-line").textContent).toBe("NOTCH · READY");
    expect([...root.querySelectorAll(".lo-habitat")].map((b) => b.getAttribute("aria-pressed"))).toEqual(["false", "false"]);
    await click(byLabel("Piglet"));
    await click(buttonByText("SAVE"));
    expect(saves().at(-1)).toMatchObject({ displayMode: "notch", petSpecies: "pig" });
  });

  it.each([
    ["the enable fails", { "autostart:enable": new Error("Failed to enable autostart: denied") }, "false"],
    ["the query afterwards fails", { "autostart:is_enabled": [false, new Error("launch agent unreadable")] }, "false"],
    ["all goes well", { "autostart:is_enabled": [false, true] }, "true"],
  ])("launch at login when %s", async (_, replies, shown) => {
    const answers = (replies as Record<string, unknown>)["autostart:is_enabled"];
    const queue = Array.isArray(answers) ? [...answers] : null;
    await mount({
      ...(replies as Record<string, Reply>),
      "autostart:is_enabled": queue ? () => queue.shift() : false,
    });
    await click(buttonByText("SYSTEM"));
    const toggle = byLabel("LAUNCH AT LOGIN");
    expect(toggle.disabled).toBe(false);
    expect(toggle.getAttribute("aria-pressed")).toBe("false");
    await click(toggle);
    expect(toggle.getAttribute("aria-pressed")).toBe(shown);
    expect(toggle.disabled).toBe(false);
    expect(unsaved()).toBeNull(); // not part of the saved settings
  });

  it.each([
    ["saved", (args: Record<string, unknown>) => args.hides, "true"],
    ["refused", new Error("Failed to commit settings: denied"), "false"],
  ])("hide for fullscreen, its own key, when its save is %s", async (_, reply, shown) => {
    await mount({ desktop_pet_fullscreen_get: false, desktop_pet_fullscreen_set: reply as Reply });
    await click(buttonByText("SYSTEM"));
    const toggle = byLabel("HIDE DESKTOP PET FOR FULLSCREEN");
    expect(toggle.getAttribute("aria-pressed")).toBe("false");
    await click(toggle);
    expect(h.calls.find((c) => c.cmd === "desktop_pet_fullscreen_set")?.args).toEqual({ hides: true });
    expect(toggle.getAttribute("aria-pressed")).toBe(shown);
    expect(toggle.disabled).toBe(false);
    expect(unsaved()).toBeNull(); // not part of the saved settings
  });

  const QUIET = { quietFocus: false, pauseMusic: false, playSounds: true };
  it.each([
    ["quietFocus", "DO NOT DISTURB WHILE FOCUSING", false],
    ["pauseMusic", "PAUSE MUSIC FOR BREAKS", false],
    ["playSounds", "CHIME AT THE END OF A PHASE", true],
    ["quietFocus", "DO NOT DISTURB WHILE FOCUSING", true],
    ["playSounds", "CHIME AT THE END OF A PHASE", false],
  ])("%s, its own key: shown as stored (%s = %s) and saved at once", async (key, label, stored) => {
    await mount({
      quiet_focus_get: { ...QUIET, [key]: stored },
      quiet_focus_set: (args: Record<string, unknown>) => ({ ...QUIET, [key]: stored, ...args }),
    });
    await click(buttonByText("SYSTEM"));
    const toggle = byLabel(label);
    expect(toggle.tagName).toBe("BUTTON"); // reached with Tab, pressed with Enter or Space
    expect(toggle.getAttribute("aria-pressed")).toBe(String(stored));
    await click(toggle);
    expect(h.calls.filter((c) => c.cmd === "quiet_focus_set").map((c) => c.args)).toEqual([{ [key]: !stored }]);
    expect(toggle.getAttribute("aria-pressed")).toBe(String(!stored));
    expect(unsaved()).toBeNull(); // not part of the saved settings
  });

  it.each([
    ["refused", new Error("invalid value for quietFocus: 1"), "false"],
    ["answered without the key", {}, "false"],
  ])("a quiet focus save that is %s shows what holds", async (_, reply, shown) => {
    await mount({ quiet_focus_get: QUIET, quiet_focus_set: reply as Reply });
    await click(buttonByText("SYSTEM"));
    const toggle = byLabel("DO NOT DISTURB WHILE FOCUSING");
    await click(toggle);
    expect(toggle.getAttribute("aria-pressed")).toBe(shown);
    expect(toggle.disabled).toBe(false);
  });

  it("shows the quiet focus defaults when the back end cannot answer", async () => {
    await mount({ quiet_focus_get: new Error("Settings I/O lock is poisoned") });
    await click(buttonByText("SYSTEM"));
    expect(byLabel("DO NOT DISTURB WHILE FOCUSING").getAttribute("aria-pressed")).toBe("false");
    expect(byLabel("PAUSE MUSIC FOR BREAKS").getAttribute("aria-pressed")).toBe("false");
    expect(byLabel("CHIME AT THE END OF A PHASE").getAttribute("aria-pressed")).toBe("true");
  });

  it("names the quiet focus rows in Chinese", async () => {
    await mount({ settings_get: { ...SAVED, language: "zh" }, quiet_focus_get: QUIET });
    await click(buttonByText("系统"));
    for (const label of ["专注时开启勿扰模式", "休息时暂停音乐", "阶段结束时播放提示音"]) expect(byLabel(label)).not.toBeNull();
  });

  it("leaves launch at login off and usable when the first query fails", async () => {
    await mount({ "autostart:is_enabled": new Error("no launch agent") });
    const toggle = byLabel("LAUNCH AT LOGIN");
    expect(toggle.getAttribute("aria-pressed")).toBe("false");
    expect(toggle.disabled).toBe(false);
  });

  it("shows the version and the announced availability; both check buttons ask for a manual check", async () => {
    await mount({ update_open: new Error("Update request state is unavailable") });
    expect(q(".lo-app-version").textContent).toBe("VERSION 1.4.2");
    const status = q('[role="status"]');
    expect(status.getAttribute("aria-live")).toBe("polite");
    expect(status.textContent).toBe("Ready to check manually");
    await act(() => dispatch("update:availability", { currentVersion: "1.4.2", version: "1.5.0", date: null, notes: null }));
    expect(status.textContent).toBe("Version 1.5.0 is available");
    expect(status.dataset.status).toBe("available");
    await act(() => dispatch("update:availability", null));
    expect(status.dataset.status).toBe("idle");
    await click(byLabel("CHECK FOR UPDATES"));
    await click(buttonByText("CHECK FOR UPDATES"));
    expect(h.calls.filter((c) => c.cmd === "update_open").map((c) => c.args)).toEqual([{ manual: true }, { manual: true }]);
  });

  it("shows only LOADING SETTINGS while the settings load", async () => {
    let release!: (v: unknown) => void;
    await mount({ settings_get: () => new Promise((resolve) => (release = resolve)) });
    expect(q(".lo-body").textContent).toBe("LOADING SETTINGS");
    release(SAVED);
    await settle();
    expect(root.querySelectorAll(".lo-panel")).toHaveLength(3);
  });

  it.each([
    [null, 1],
    [String(Date.now() - 24 * HOUR - 60_000), 1],
    [String(Date.now() - 23 * HOUR), 0],
  ])("asks for an automatic check 10 s after loading when the last one was %s", async (last, count) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    if (last !== null) localStorage.setItem(LAST_AUTOMATIC_CHECK_KEY, last);
    await mount();
    const automatic = () => h.calls.filter((c) => c.cmd === "update_open" && c.args.manual === false);
    await act(() => { vi.advanceTimersByTime(9_999); });
    expect(automatic()).toHaveLength(0);
    await act(() => { vi.advanceTimersByTime(1); });
    await settle();
    expect(automatic()).toHaveLength(count);
  });

  it("builds its view only once its window shows; the settings load and the automatic check run from the start", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    try {
      await mount();
      expect(q(".view-settings").childElementCount).toBe(0);
      expect(q(".view-settings").dataset.pixelTheme).toBe("neon");
      expect(h.calls.map((c) => c.cmd)).toEqual(expect.arrayContaining(["settings_get", "autostart:is_enabled"]));
      await act(() => { vi.advanceTimersByTime(10_000); });
      await settle();
      expect(h.calls.filter((c) => c.cmd === "update_open" && c.args.manual === false)).toHaveLength(1);

      visibility.mockReturnValue("visible");
      await act(() => { document.dispatchEvent(new Event("visibilitychange")); });
      expect(byLabel("Fox Cub").getAttribute("aria-pressed")).toBe("true");
      visibility.mockReturnValue("hidden");
      await act(() => { document.dispatchEvent(new Event("visibilitychange")); });
      expect(q(".lo-tabs")).not.toBeNull(); // built once, kept while hidden again
    } finally {
      visibility.mockRestore();
    }
  });

  it("does not check automatically when the saved setting is off, even with edits turning it on", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await mount({ settings_get: { ...SAVED, autoCheckUpdates: false } });
    await click(buttonByText("SYSTEM"));
    await click(byLabel("CHECK FOR UPDATES AUTOMATICALLY"));
    await act(() => { vi.advanceTimersByTime(60_000); });
    expect(h.calls.filter((c) => c.cmd === "update_open")).toHaveLength(0);
  });
});
