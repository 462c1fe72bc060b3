// @vitest-environment node
// Every view in Chromium, in both languages and all five themes: axe-core finds no violation
// of serious or critical impact (apart from contrast between colours the design fixes).
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";
import { describe, it } from "vitest";
import { chromiumPages } from "./chromium";
import { FIXED_CONTRAST_PAIRS, pairKey } from "./fixedColours";
import { LANGUAGES, openView, restyle, THEMES, VIEW_STATES } from "./views";

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const SHOTS = process.env.TANDLET_PAGE_SHOTS; // a folder: every checked state is photographed there

interface Finding {
  rule: string;
  impact: string;
  target: string;
  detail: string;
}

/** axe-core's serious and critical findings; `contrastOnly` runs the colour-contrast rule alone. */
async function axeFindings(page: Page, contrastOnly: boolean): Promise<Finding[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: AXE_SOURCE });
  const violations = await page.evaluate(async (contrastOnly) => {
    const axe = (window as unknown as { axe: { run(context: Document, options: object): Promise<{ violations: AxeViolation[] }> } }).axe;
    interface AxeViolation {
      id: string;
      impact: string;
      nodes: { target: string[]; any: { data?: { fgColor?: string; bgColor?: string; contrastRatio?: number } }[]; failureSummary?: string }[];
    }
    const only = contrastOnly ? { runOnly: { type: "rule", values: ["color-contrast"] } } : {};
    const result = await axe.run(document, { resultTypes: ["violations"], ...only });
    return result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      nodes: v.nodes.map((n) => ({ target: n.target.join(" "), data: n.any[0]?.data ?? null, summary: n.failureSummary ?? "" })),
    }));
  }, contrastOnly);
  const findings: Finding[] = [];
  for (const v of violations) {
    if (v.impact !== "serious" && v.impact !== "critical") continue;
    for (const node of v.nodes) {
      const data = node.data;
      if (v.id === "color-contrast" && data?.fgColor && data.bgColor && FIXED_CONTRAST_PAIRS.has(pairKey(data.fgColor, data.bgColor))) continue;
      const detail = data?.fgColor ? `${data.fgColor} on ${data.bgColor} = ${data.contrastRatio}` : node.summary.split("\n").slice(0, 2).join(" ");
      findings.push({ rule: v.id, impact: v.impact, target: node.target, detail });
    }
  }
  return findings;
}

const pages = chromiumPages();

// The views are checked side by side, each in a page (and stand-in back end) of its own: the
// checks mostly wait on the browser's frames and page loads.
describe.concurrent("axe-core in Chromium", () => {
  // Every rule in the first theme of each language; the colours of the other themes change
  // only what the contrast rule looks at. A view reloads only when its state keeps unsaved
  // edits (a saved theme would not reach it); otherwise the stand-in saves the next one.
  for (const view of VIEW_STATES) {
    it(`finds nothing serious in ${view.name}, in both languages and every theme`, async ({ expect }) => {
      const found: string[] = [];
      let page: Page | null = null;
      try {
        for (const language of LANGUAGES) {
          for (const theme of THEMES) {
            if (page && !view.reloadToRestyle) {
              await restyle(page, language, theme);
            } else {
              await page?.close();
              page = await openView(pages().open, view, language, theme);
            }
            if (SHOTS) await page.screenshot({ path: `${SHOTS}/${view.name.replaceAll(" ", "-")}-${language}-${theme}.png` });
            const all = theme === THEMES[0];
            for (const f of await axeFindings(page, !all)) found.push(`${language}/${theme} ${f.rule} (${f.impact}) ${f.target}: ${f.detail}`);
          }
        }
      } finally {
        await page?.close();
      }
      expect(found, found.join("\n")).toEqual([]);
    }, 300_000);
  }
});
