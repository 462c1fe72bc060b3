import { describe, expect, it } from "vitest";
import { NotHostedError } from "../src/bridge/client";
import { createSettingsStore, DEFAULT_SETTINGS, normalizeSettings } from "../src/stores/settings";
import { fakeBackend, flush } from "./fakes";

describe("normalisation", () => {
  it.each([
    [{ petSpecies: "whitePup" }, { petSpecies: "tomato" }],
    [{ petSpecies: "blueEyePup" }, { petSpecies: "tomato" }],
    [{ petSpecies: 3 }, { petSpecies: "tomato" }],
    [{ petSpecies: "pig" }, { petSpecies: "pig" }],
    [{ language: undefined, pixelTheme: undefined, autoCheckUpdates: undefined }, { language: "system", pixelTheme: "tomato", autoCheckUpdates: true }],
    [{ focusMinutes: 500, displayMode: "notch", pixelTheme: "bogus" }, { focusMinutes: 500, displayMode: "notch", pixelTheme: "bogus" }],
  ])("%o gives %o", (input, expected) => {
    const base = { ...DEFAULT_SETTINGS, petSpecies: "fox" as const, language: "zh" as const, pixelTheme: "neon" as const, autoCheckUpdates: false };
    expect(normalizeSettings({ ...base, ...input })).toMatchObject(expected);
  });

  it("keeps only the thirteen fields", () => {
    expect(Object.keys(normalizeSettings({ ...DEFAULT_SETTINGS, extra: 1 }))).toEqual(Object.keys(DEFAULT_SETTINGS));
  });
});

describe("loading", () => {
  it("merges the normalised reply and marks the settings loaded", async () => {
    const backend = fakeBackend();
    const s = createSettingsStore(backend.call);
    const loading = s.loadSettings();
    expect(s.store.get()).toMatchObject({ isLoading: true, hasLoadedSettings: false });
    backend.calls[0].resolve({ ...DEFAULT_SETTINGS, focusMinutes: 50, petSpecies: "whitePup" });
    await loading;
    expect(s.store.get()).toMatchObject({ focusMinutes: 50, petSpecies: "tomato", isLoading: false, hasLoadedSettings: true, error: null });
  });

  it("reports a failure text, but stays silent with the defaults when not hosted", async () => {
    const backend = fakeBackend();
    const s = createSettingsStore(backend.call);
    const failing = s.loadSettings();
    backend.calls[0].reject(new Error("Failed to read settings /x: denied"));
    await failing;
    expect(s.store.get()).toMatchObject({ error: "Failed to read settings /x: denied", hasLoadedSettings: true, isLoading: false });

    const plain = createSettingsStore(() => Promise.reject(new NotHostedError()));
    await plain.loadSettings();
    expect(plain.store.get()).toMatchObject({ ...DEFAULT_SETTINGS, error: null, hasLoadedSettings: true, isLoading: false });
  });

  it("applies settings:changed payloads normalised", () => {
    const s = createSettingsStore(fakeBackend().call);
    s.applySettings({ ...DEFAULT_SETTINGS, petSpecies: "sprout", language: undefined });
    expect(s.store.get()).toMatchObject({ petSpecies: "tomato", language: "system", hasLoadedSettings: true });
  });
});

describe("saving in order", () => {
  it("sends saves one at a time and lets only the newest reply change the store", async () => {
    const backend = fakeBackend();
    const s = createSettingsStore(backend.call);
    const first = s.saveSettings({ ...DEFAULT_SETTINGS, focusMinutes: 30 });
    const second = s.saveSettings({ ...DEFAULT_SETTINGS, focusMinutes: 40 });
    await flush();
    expect(backend.calls.map((c) => c.cmd)).toEqual(["settings_save"]); // the second waits

    backend.calls[0].resolve({ ...DEFAULT_SETTINGS, focusMinutes: 30 });
    expect(await first).toMatchObject({ focusMinutes: 30 });
    expect(s.store.get()).toMatchObject({ focusMinutes: 25, isSaving: true, hasLoadedSettings: false });

    await flush();
    expect(backend.calls).toHaveLength(2);
    expect(backend.calls[1].args).toEqual({ settings: { ...DEFAULT_SETTINGS, focusMinutes: 40 } });
    backend.calls[1].resolve({ ...DEFAULT_SETTINGS, focusMinutes: 40, petSpecies: "turtle" });
    const saved = await second;
    expect(saved).toMatchObject({ focusMinutes: 40, petSpecies: "tomato" });
    expect(Object.keys(saved ?? {})).toEqual(Object.keys(DEFAULT_SETTINGS));
    expect(s.store.get()).toMatchObject({ focusMinutes: 40, isSaving: false, hasLoadedSettings: true, error: null });
  });

  it("ignores a stale failure and reports the newest one, unless not hosted", async () => {
    const backend = fakeBackend();
    const s = createSettingsStore(backend.call);
    const first = s.saveSettings();
    const second = s.saveSettings();
    await flush();
    backend.calls[0].reject(new Error("disk full"));
    expect(await first).toBeNull();
    expect(s.store.get()).toMatchObject({ error: null, isSaving: true });
    await flush();
    backend.calls[1].reject(new Error("Failed to commit settings /x: busy"));
    expect(await second).toBeNull();
    expect(s.store.get()).toMatchObject({ error: "Failed to commit settings /x: busy", isSaving: false });

    const plain = createSettingsStore(() => Promise.reject(new NotHostedError()));
    expect(await plain.saveSettings()).toBeNull();
    expect(plain.store.get()).toMatchObject({ error: null, isSaving: false });
  });

  it("sends the store's own thirteen fields when given none", async () => {
    const backend = fakeBackend();
    const s = createSettingsStore(backend.call);
    s.applySettings({ ...DEFAULT_SETTINGS, petSpeed: 80 });
    void s.saveSettings();
    await flush();
    expect(backend.calls[0].args.settings).toEqual({ ...DEFAULT_SETTINGS, petSpeed: 80 });
  });
});
