// @vitest-environment node
// Every view in Chromium: the keyboard alone reaches every control, with a visible focus ring,
// and works the tab lists, the language list and the update offer.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { chromiumPages, settle } from "./chromium";
import { openView, restyle, THEMES, VIEW_STATES } from "./views";

const pages = chromiumPages();

// ---- the keyboard alone ------------------------------------------------------------------

interface Stop {
  id: string;
  ring: string | null; // why the focus ring does not show, or null when it does
}

/**
 * Marks every control a keyboard user must reach (in document order) and answers their
 * descriptions. Controls in hidden panels and roving tabs that are not selected are not
 * in the Tab order, by design.
 */
async function reachable(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const selector = 'button, input, select, textarea, a[href], [tabindex], [role="option"]';
    const out: string[] = [];
    for (const el of document.querySelectorAll<HTMLElement>(selector)) {
      delete el.dataset.walk;
      const shown = el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
      if (!shown || el.tabIndex < 0 || (el as HTMLButtonElement).disabled) continue;
      const id = `${out.length}:${el.tagName.toLowerCase()}${el.className ? "." + String(el.className).split(" ")[0] : ""} ${
        el.getAttribute("aria-label") ?? el.textContent?.trim().slice(0, 24) ?? ""
      }`;
      el.dataset.walk = id;
      out.push(id);
    }
    return out;
  });
}

/** The focused control, and whether a focus ring of 3:1 or more against its surroundings shows. */
async function focusStop(page: Page): Promise<Stop | null> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body || !el.dataset.walk) return el && el !== document.body ? { id: `unmarked ${el.outerHTML.slice(0, 80)}`, ring: null } : null;
    const rgb = (text: string) => {
      const m = text.match(/rgba?\(([^)]+)\)/);
      if (!m) return null;
      const [r, g, b, a = 1] = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return { r, g, b, a };
    };
    const luminance = ({ r, g, b }: { r: number; g: number; b: number }) => {
      const f = (c: number) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const background = (from: Element | null) => {
      for (let node = from; node; node = node.parentElement) {
        const c = rgb(getComputedStyle(node).backgroundColor);
        if (c && c.a >= 0.99) return c;
      }
      return { r: 255, g: 255, b: 255, a: 1 };
    };
    // A control drawn by its parent (the invisible range input over its track) shows the
    // parent's ring.
    const holder = getComputedStyle(el).opacity === "0" && el.parentElement ? el.parentElement : el;
    const style = getComputedStyle(holder);
    const width = parseFloat(style.outlineWidth);
    if (style.outlineStyle === "none" || width < 2) return { id: el.dataset.walk, ring: `no ring (${style.outlineStyle} ${style.outlineWidth})` };
    const ring = rgb(style.outlineColor);
    if (!ring) return { id: el.dataset.walk, ring: `ring colour ${style.outlineColor}` };
    const behind = parseFloat(style.outlineOffset) < 0 ? background(holder) : background(holder.parentElement);
    const [hi, lo] = [luminance(ring), luminance(behind)].sort((a, b) => b - a);
    const ratio = (hi + 0.05) / (lo + 0.05);
    return { id: el.dataset.walk, ring: ratio >= 3 ? null : `ring contrast ${ratio.toFixed(2)}` };
  });
}

/** Tabs through the page from its start until the focus comes round again. */
async function tabWalk(page: Page, limit: number): Promise<Stop[]> {
  // Start where a keyboard user starts: before the page's first control, whatever was
  // clicked or focused before.
  await page.evaluate(() => {
    const start = document.createElement("span");
    start.id = "walk-start";
    start.tabIndex = -1;
    document.body.prepend(start);
    start.focus();
  });
  const stops: Stop[] = [];
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press("Tab");
    if (i === 0) await page.evaluate(() => document.getElementById("walk-start")?.remove());
    const stop = await focusStop(page);
    if (stop === null) {
      if (stops.length > 0) break; // out of the document: the walk is complete
      continue;
    }
    if (stops.some((s) => s.id === stop.id)) break; // round again (a dialog keeps the focus)
    stops.push(stop);
  }
  return stops;
}

// Every view; the notch and pet pages have no control, and Tab must find none there either.
const WALKS = [
  "popover idle",
  "settings buddy",
  "settings focus",
  "settings system",
  "activity map",
  "activity insights",
  "activity badges",
  "update offer",
  "update error",
  "notch",
  "pet",
];

describe("keyboard walk in Chromium", () => {
  for (const name of WALKS) {
    const view = VIEW_STATES.find((v) => v.name === name)!;
    it(`reaches every control of ${name} with Tab, with a focus ring in every theme`, async () => {
      const problems: string[] = [];
      const combos = [...THEMES.map((theme) => ["en", theme] as const), ["zh", "tomato"] as const];
      let page: Page | null = null;
      try {
        for (const [language, theme] of combos) {
          if (page) await restyle(page, language, theme);
          else page = await openView(pages().open, view, language, theme);
          const expected = await reachable(page);
          const stops = await tabWalk(page, expected.length + 5);
          const where = `${language}/${theme}`;
          if (JSON.stringify(stops.map((s) => s.id)) !== JSON.stringify(expected))
            problems.push(`${where} Tab order ${JSON.stringify(stops.map((s) => s.id))} instead of ${JSON.stringify(expected)}`);
          for (const s of stops) if (s.ring) problems.push(`${where} ${s.id}: ${s.ring}`);
        }
      } finally {
        await page?.close();
      }
      expect(problems, problems.join("\n")).toEqual([]);
    }, 300_000);
  }
});

describe("keys in Chromium", () => {
  /** The selected tab's text, and whether it has the focus. */
  const selectedTab = (page: Page) =>
    page.evaluate(() => {
      const tab = document.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]');
      return `${tab?.textContent}${tab === document.activeElement ? " (focused)" : ""}`;
    });

  const walkTabs = async (view: string, labels: [string, string, string]) => {
    const page = await openView(pages().open, VIEW_STATES.find((v) => v.name === view)!, "en", "tomato");
    try {
      await page.locator('[role="tab"][aria-selected="true"]').focus();
      const seen: string[] = [];
      for (const key of ["ArrowRight", "ArrowRight", "ArrowRight", "End", "Home", "ArrowLeft", "Enter"]) {
        await page.keyboard.press(key);
        await settle(page);
        seen.push(`${key}: ${await selectedTab(page)}`);
      }
      const [a, b, c] = labels;
      expect(seen).toEqual([
        `ArrowRight: ${b} (focused)`,
        `ArrowRight: ${c} (focused)`,
        `ArrowRight: ${a} (focused)`,
        `End: ${c} (focused)`,
        `Home: ${a} (focused)`,
        `ArrowLeft: ${c} (focused)`,
        `Enter: ${c} (focused)`,
      ]);
    } finally {
      await page.close();
    }
  };

  it("moves through the settings tabs with the arrows, Home and End", () => walkTabs("settings buddy", ["BUDDY", "FOCUS", "SYSTEM"]), 120_000);

  it("moves through the activity tabs with the arrows, Home and End", () => walkTabs("activity map", ["MAP", "INSIGHTS", "BADGES"]), 120_000);

  it("opens, walks and closes the language list from the keyboard", async () => {
    const page = await openView(pages().open, VIEW_STATES.find((v) => v.name === "settings system")!, "en", "tomato");
    const state = () =>
      page.evaluate(() => {
        const list = document.querySelector<HTMLElement>('[role="listbox"]')!;
        const active = document.activeElement as HTMLElement;
        return `${list.hidden ? "closed" : "open"}, focus on ${active.getAttribute("role") ?? active.tagName} ${active.textContent?.trim()}`;
      });
    try {
      await page.locator(".lo-dropdown-button").focus();
      const seen: string[] = [];
      for (const key of ["Enter", "ArrowDown", "Escape", "ArrowDown", "ArrowUp", "Enter"]) {
        await page.keyboard.press(key);
        await settle(page);
        seen.push(`${key}: ${await state()}`);
      }
      expect(seen).toEqual([
        "Enter: open, focus on option English",
        "ArrowDown: open, focus on option English",
        "Escape: closed, focus on combobox English▾",
        "ArrowDown: open, focus on option English",
        "ArrowUp: open, focus on option 中文",
        "Enter: closed, focus on combobox 中文▾",
      ]);
      expect(await page.evaluate(() => document.documentElement.lang)).toBe("zh-Hans");
    } finally {
      await page.close();
    }
  }, 120_000);

  it("keeps the focus inside the update offer and lets Escape put it off", async () => {
    const page = await openView(pages().open, VIEW_STATES.find((v) => v.name === "update offer")!, "en", "tomato");
    try {
      const inside = () => page.evaluate(() => document.querySelector(".up-offer")?.contains(document.activeElement) ?? false);
      expect(await inside()).toBe(true); // the offer takes the focus when it appears
      for (let i = 0; i < 6; i++) {
        await page.keyboard.press(i % 2 ? "Shift+Tab" : "Tab");
        expect(await inside()).toBe(true);
      }
      await page.keyboard.press("Escape");
      await page.waitForSelector(".up-offer", { state: "detached" });
    } finally {
      await page.close();
    }
  }, 120_000);
});
