// @vitest-environment node
// The document's content security policy: every inline script and style of index.html is
// allowed by its hash (an edited boot script without a new hash would not run in the
// program), and nothing is loaded from anywhere but the program itself.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const html = readFileSync(new URL("../index.html", import.meta.url), "utf8");

function policy(): Map<string, string[]> {
  const meta = /<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)"/.exec(html);
  expect(meta, "the document carries its policy").not.toBeNull();
  const directives = new Map<string, string[]>();
  for (const part of meta![1].split(";")) {
    const [name, ...sources] = part.trim().split(/\s+/);
    if (name) directives.set(name, sources);
  }
  return directives;
}

const inlineBlocks = (tag: string): string[] =>
  [...html.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, "g"))].map((m) => m[1]);

const hashSource = (text: string): string => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;

describe("the page's content security policy", () => {
  it("comes before the first inline script or style, where it applies to them", () => {
    const at = html.indexOf('http-equiv="Content-Security-Policy"');
    expect(at).toBeGreaterThan(0);
    expect(at).toBeLessThan(html.indexOf("<script"));
    expect(at).toBeLessThan(html.indexOf("<style"));
  });

  it.each([
    ["script", "script-src"],
    ["style", "style-src"],
  ])("allows each inline %s by its hash and nothing else inline", (tag, directive) => {
    const blocks = inlineBlocks(tag);
    expect(blocks.length).toBeGreaterThan(0);
    const sources = policy().get(directive) ?? [];
    expect(sources.filter((s) => s.startsWith("'sha256-")).sort()).toEqual(blocks.map(hashSource).sort());
    expect(sources).not.toContain("'unsafe-inline'");
    expect(sources).not.toContain("'unsafe-eval'");
  });

  it.each([
    ["default-src", ["'self'"]],
    ["script-src", ["'self'"]],
    ["style-src", ["'self'"]],
    ["connect-src", ["'none'"]],
    ["object-src", ["'none'"]],
    ["base-uri", ["'none'"]],
    ["form-action", ["'none'"]],
    ["frame-src", ["'none'"]],
  ])("%s allows only %j beyond hashes", (directive, expected) => {
    const sources = (policy().get(directive) ?? []).filter((s) => !s.startsWith("'sha256-"));
    expect(sources).toEqual(expected);
  });
});
