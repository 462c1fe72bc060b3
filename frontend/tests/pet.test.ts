import { describe, expect, it } from "vitest";
import { drawPet, fitToHeight, frameIndex, walkSway } from "../src/pet/renderer";
import { PALETTES } from "../src/pet/sprites";
import { asContext, RecordingContext } from "./recording";

function paint(species: string, behavior: string, time = 0, speed = 50, opacity = 100, options = {}) {
  const ctx = new RecordingContext();
  drawPet(asContext(ctx), species, behavior, time, speed, opacity, options);
  return ctx;
}

describe("timing", () => {
  it.each([
    [100, 299],
    [0, 759],
    [50, 529],
    [250, 299],
    [-40, 759],
  ])("idle frames at speed %i last %i ms", (speed, ms) => {
    expect(frameIndex("idle", ms - 0.01, speed)).toBe(0);
    expect(frameIndex("idle", ms + 0.01, speed)).toBe(1);
  });
});

describe("painting", () => {
  it("paints the tomato's idle frame 0 in the given order and places", () => {
    const ctx = paint("tomato", "idle");
    const c = PALETTES.tomato;
    expect(ctx.clears).toBe(1);
    expect(ctx.imageSmoothingEnabled).toBe(false);
    expect(ctx.rects.map((r) => `${r.color} ${r.x},${r.y} ${r.w}x${r.h}`)).toEqual([
      "#000000 5,19 14x2", // shadow
      `${c.outline} 12,3 2x4`, // stem, t = 12
      `${c.stripe} 12,4 1x2`,
      `${c.outline} 6,9 12x10`, // body, h = 7
      `${c.fur} 7,10 10x8`,
      `${c.chest} 9,11 6x1`,
      `${c.furShadow} 8,16 8x1`,
      `${c.outline} 11,5 3x2`, // crown
      `${c.outline} 8,7 3x1`,
      `${c.outline} 14,7 3x1`,
      `${c.accent} 11,6 2x1`,
      `${c.accent} 9,7 2x1`,
      `${c.accent} 14,7 2x1`,
      `${c.outline} 8,17 3x1`, // feet
      `${c.outline} 14,17 3x1`,
      `${c.outline} 9,13 1x2`, // open eyes
      `${c.outline} 14,13 1x2`,
      `${c.outline} 11,15 2x1`, // quiet mouth
    ]);
    expect(ctx.rects[0].alpha).toBeCloseTo(0.22);
    expect(ctx.rects[1].alpha).toBe(1);
  });

  it("shows a walk portrait's frame 0: working eyes, feet -1, tail -1, no body motion", () => {
    const ctx = paint("rabbit", "walk", 0, 50, 100, { suppressBodyMotion: true, canvasOffsetY: 2 });
    const ink = PALETTES.rabbit.outline;
    expect(ctx.cells(ink)).toContain("7,19 3x1"); // 8 + footOffset(-1), row 19 + v(0)
    expect(ctx.cells(ink)).toContain("15,19 3x1");
    expect(ctx.cells(ink)).toContain("17,12 3x3"); // tail at t = 12 - 1
    expect(ctx.translation).toEqual({ x: 0, y: 2 });
  });

  it("blinks a walking fox on frame index 6 and lets the pig glance left, centre, right, centre", () => {
    const step = 170 * 1.15;
    const fox = paint("fox", "walk", 6 * step + 1);
    expect(fox.cells(PALETTES.fox.outline)).toEqual(expect.arrayContaining(["8,14 2x1", "14,14 2x1"]));
    const keen = paint("fox", "walk", 5 * step + 1); // frame 1: raised but fox walk stays put
    expect(keen.cells(PALETTES.fox.outline)).toEqual(expect.arrayContaining(["8,13 2x1", "9,14 1x1", "14,13 2x1", "14,14 1x1"]));
    const eyes = [0, 1, 2, 3].map((i) => {
      const pig = paint("pig", "walk", i * step + 1);
      const h = 7 + (i % 2 === 1 ? -1 : 0);
      return pig.rects.filter((r) => r.y === h + 6 && r.h === 2 && r.w === 1).map((r) => r.x);
    });
    expect(eyes).toEqual([
      [8, 13],
      [9, 14],
      [10, 15],
      [9, 14],
    ]);
  });

  it("moves the sleep marks up and right every 500 ms whatever the speed, restarting at 1500", () => {
    // At speed 0 a sleep frame lasts 1188 ms: frame 1 (marks one cell higher) only at 1500.
    const slow = [0, 500, 1000, 1500].map((t) => paint("kitten", "sleep", t, 0).cells("#8fc7ff"));
    expect(slow).toEqual([
      ["18,5 1x1", "20,3 2x1"],
      ["19,4 1x1", "21,2 2x1"],
      ["20,3 1x1", "22,1 2x1"],
      ["18,4 1x1", "20,2 2x1"],
    ]);
    // At speed 100 (468 ms frames) the step still follows raw time: 1000 ms is step 2.
    expect(paint("kitten", "sleep", 1000, 100).cells("#8fc7ff")).toEqual(["20,3 1x1", "22,1 2x1"]);
  });

  it.each([
    ["rabbit", "happy", 0, -4],
    ["kitten", "happy", 0, -1],
    ["pupply", "happy", 0, -3],
    ["rabbit", "walk", 170 * 1.15 + 1, 1],
    ["tomato", "walk", 170 * 1.15 + 1, -1],
    ["fox", "walk", 170 * 1.15 + 1, 0],
    ["pig", "sleep", 720 * 1.15 + 1, 3],
  ])("lifts a %s in %s (t=%d) by %i cells", (species, behavior, time, v) => {
    const ctx = paint(species, behavior, time);
    const outline = PALETTES[species as keyof typeof PALETTES].outline;
    const x0 = species === "fox" ? 7 : 6;
    const bodyTop = ctx.rects.find((r) => r.color === outline && r.x === x0 && r.w >= 11);
    expect(bodyTop?.y).toBe(7 + v + 2);
    const shadow = ctx.rects[0];
    expect(shadow.y).toBe(19 + Math.max(v, 0));
  });

  it("clamps opacity: 0 paints invisibly, 150 counts as 100", () => {
    expect(paint("fox", "idle", 0, 50, 0).rects.every((r) => r.alpha === 0)).toBe(true);
    const full = paint("fox", "idle", 0, 50, 150);
    expect(full.rects[0].alpha).toBeCloseTo(0.22);
    expect(full.rects.at(-1)?.alpha).toBe(1);
  });

  it("paints the wide blush when happy and the plain one when chewing", () => {
    const blush = PALETTES.rabbit.blush;
    // happy frame 0 raises the rabbit 4 cells: head row 3, blush row 3 + 7
    expect(paint("rabbit", "happy").cells(blush).sort()).toEqual(["16,10 1x1", "15,10 1x1", "7,10 1x1", "8,10 1x1"].sort());
    expect(paint("rabbit", "eat").cells(blush)).toEqual(["7,14 1x1", "16,14 1x1"]);
    expect(paint("rabbit", "idle").cells(blush)).toEqual([]);
  });

  it("shrinks the sprite about its bottom centre", () => {
    const ctx = paint("fox", "idle", 0, 50, 100, { canvasOffsetX: 72, canvasOffsetY: -10, canvasScale: 0.5 });
    expect(ctx.translation).toEqual({ x: 72 + 24, y: -10 + 48 });
    expect(ctx.scaling).toBe(0.5);
  });
});

describe("walk sway", () => {
  it("drifts left and back, then right and back, with the species' amplitude", () => {
    const cycle = 170 * 1.15 * 4; // speed 50
    const at = (f: number) => walkSway("tomato", "walk", f * cycle, 50);
    expect([0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75].map(at)).toEqual([0, -3, -6, -3, 0, 3, 6, 3]);
    expect(walkSway("kitten", "walk", 0.5 * cycle, 50)).toBe(-2);
    expect(walkSway("fox", "idle", 0.5 * cycle, 50)).toBe(0);
  });

  it("runs faster at speed 100 than at 0", () => {
    const t = 0.5 * 170 * 0.65 * 4; // the peak at speed 100
    expect(walkSway("pupply", "walk", t, 100)).toBe(-6);
    expect(Math.abs(walkSway("pupply", "walk", t, 0))).toBeLessThan(6);
  });
});

describe("fit to height", () => {
  it("fits an idle tomato exactly into 64 px", () => {
    const { offsetY, scale } = fitToHeight("tomato", "idle", 64);
    // top 3 cells (stem), bottom 21 cells (shadow): 72 px into 64
    expect(scale).toBeCloseTo(64 / 72);
    const u = 96 * (1 - scale);
    expect(offsetY + u + 12 * scale).toBeCloseTo(0);
    expect(offsetY + u + 84 * scale).toBeCloseTo(64);
  });

  it("sits 20 px above its bottom-anchored place when there is room", () => {
    expect(fitToHeight("kitten", "idle", 200)).toEqual({ offsetY: -20, scale: 1 });
  });

  it("never scales a rabbit above 0.88 and treats H = 0 as 0.1", () => {
    expect(fitToHeight("rabbit", "idle", 500).scale).toBe(0.88);
    const tiny = fitToHeight("fox", "sleep", 0);
    // sleeping fox: top = the sleep marks (row 0), bottom = the shadow (19 + 3 + 2 = 24 rows)
    expect(tiny.scale).toBe(0.1 / 96);
  });
});
