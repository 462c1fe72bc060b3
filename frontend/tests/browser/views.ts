// Every view of the pages in the states worth checking, as the stand-in back end (dev/)
// sets them up: the timer's camps, each settings tab and the open language list, an unsaved
// edit whose save failed, the expedition log's tabs with a long and with no history, the
// update window's offers and statuses, and the two pet surfaces.
import type { Page } from "playwright-core";
import { settle } from "./chromium";

export const LANGUAGES = ["en", "zh"] as const;
export const THEMES = ["tomato", "native", "warm", "neon", "pink"] as const;
export type Language = (typeof LANGUAGES)[number];
export type Theme = (typeof THEMES)[number];

export interface ViewState {
  name: string;
  kind: string;
  /** More stand-in set-up for the page address (see dev/standin.ts). */
  query?: string;
  /** Brings the loaded page into the state; the page is ready when it returns. */
  prepare?: (page: Page) => Promise<void>;
  /** The state holds unsaved edits, so a saved language or theme does not reach the view. */
  reloadToRestyle?: boolean;
}

export const WINDOW_SIZES: Record<string, { width: number; height: number }> = {
  popover: { width: 320, height: 365 },
  settings: { width: 440, height: 660 },
  activity: { width: 680, height: 850 },
  update: { width: 440, height: 360 },
  notch: { width: 240, height: 64 },
  pet: { width: 120, height: 120 },
};

const clickTab = (index: number) => async (page: Page) => {
  await page.locator('[role="tab"]').nth(index).click();
  await settle(page);
};

const waitFor = (selector: string) => async (page: Page) => {
  await page.waitForSelector(selector, { timeout: 15_000 });
  await settle(page);
};

/** Runs timer commands through the stand-in in turn, then waits for the popover's camp. */
const timer = (camp: string, ...commands: string[]) => async (page: Page) => {
  await page.evaluate(async (list) => {
    for (const cmd of list) await window.__tandletDevBackend!.handle("dev", cmd, {});
  }, commands);
  await waitFor(`[data-camp-state="${camp}"]`)(page);
};

export const VIEW_STATES: readonly ViewState[] = [
  { name: "popover idle", kind: "popover" },
  { name: "popover focus", kind: "popover", query: "timer=running", prepare: timer("focus") },
  { name: "popover paused", kind: "popover", prepare: timer("paused", "timer_start", "timer_pause") },
  // Skipping from a running focus leaves its break stopped; starting it again gives the rest.
  { name: "popover rest", kind: "popover", prepare: timer("rest", "timer_start", "timer_skip", "timer_start") },
  { name: "settings buddy", kind: "settings" },
  { name: "settings focus", kind: "settings", prepare: clickTab(1) },
  { name: "settings system", kind: "settings", prepare: clickTab(2) },
  {
    name: "settings language list",
    kind: "settings",
    prepare: async (page) => {
      await clickTab(2)(page);
      await page.locator(".lo-dropdown-button").click();
      await settle(page);
    },
  },
  {
    name: "settings failed save",
    kind: "settings",
    reloadToRestyle: true,
    prepare: async (page) => {
      await page.evaluate(() => {
        const stand = window.__tandletDevBackend!;
        const handle = stand.handle.bind(stand);
        stand.handle = (label, cmd, args) => {
          if (cmd === "settings_save") throw new Error("Failed to write settings /home/user/.config/app.tandlet.Tandlet/settings.json: No space left on device");
          return handle(label, cmd, args);
        };
      });
      await clickTab(1)(page);
      await page.locator(".lo-toggle").first().click();
      await page.locator(".lo-save").click();
      await waitFor(".lo-error")(page);
    },
  },
  { name: "activity map", kind: "activity", query: "history=rich" },
  { name: "activity insights", kind: "activity", query: "history=rich", prepare: clickTab(1) },
  { name: "activity badges", kind: "activity", query: "history=rich", prepare: clickTab(2) },
  { name: "activity empty map", kind: "activity", query: "history=empty" },
  { name: "activity empty insights", kind: "activity", query: "history=empty", prepare: clickTab(1) },
  { name: "update idle", kind: "update" },
  { name: "update offer", kind: "update", query: "request=manual&updater=available", prepare: waitFor(".up-offer") },
  {
    name: "update restart offer",
    kind: "update",
    query: "request=manual&updater=available",
    prepare: async (page) => {
      await waitFor(".up-confirm")(page);
      await page.locator(".up-confirm").click();
      await waitFor('.up-offer .up-confirm:has-text("RESTART"), .up-offer .up-confirm:has-text("重启")')(page);
    },
  },
  {
    name: "update downloading",
    kind: "update",
    query: "request=manual&updater=stall",
    prepare: async (page) => {
      await waitFor(".up-confirm")(page);
      await page.locator(".up-confirm").click();
      await waitFor(".up-progress")(page);
    },
  },
  { name: "update up to date", kind: "update", query: "request=manual&updater=none", prepare: waitFor('.up-status[data-status="upToDate"]') },
  { name: "update error", kind: "update", query: "request=manual&updater=fail", prepare: waitFor('.up-status[data-status="error"]') },
  { name: "notch", kind: "notch" },
  { name: "pet", kind: "pet" },
];

const documentLanguage = (language: Language) => (language === "zh" ? "zh-Hans" : "en");

/** Waits until the page shows the language and (where it has one) the theme. */
async function shows(page: Page, language: Language, theme: Theme): Promise<void> {
  await page.waitForFunction(
    ([lang, theme]) => {
      if (document.documentElement.lang !== lang) return false;
      const themed = document.querySelector("[data-pixel-theme]");
      return themed === null || themed.getAttribute("data-pixel-theme") === theme;
    },
    [documentLanguage(language), theme],
  );
  await settle(page);
}

/** Loads the state's page in the given language and theme and waits until it shows them. */
export async function openView(
  open: (query: string, size: { width: number; height: number }) => Promise<Page>,
  view: ViewState,
  language: Language,
  theme: Theme,
): Promise<Page> {
  const query = [`window=${view.kind}`, `lang=${language}`, `theme=${theme}`, view.query].filter(Boolean).join("&");
  const page = await open(query, WINDOW_SIZES[view.kind]);
  await shows(page, language, theme);
  // The settings and the history come from the in-memory back end in its own time, as they
  // would from the program's: the default language and theme show before the settings do.
  await page.waitForFunction(() => document.querySelector('[aria-busy="true"], .lo-loading') === null);
  await view.prepare?.(page);
  return page;
}

/** Saves another language and theme through the stand-in, as the settings window would. */
export async function restyle(page: Page, language: Language, theme: Theme): Promise<void> {
  await page.evaluate(
    ([language, theme]) => {
      const stand = window.__tandletDevBackend!;
      stand.handle("dev", "settings_save", { settings: { ...stand.settings, language, pixelTheme: theme } });
    },
    [language, theme],
  );
  await shows(page, language, theme);
}
