import { describe, expect, it } from "vitest";
import { type ActivityData, emptyActivity, type HeatmapDay } from "../src/stores/activity";
import { ACTIVITY_TEXTS } from "../src/texts/activity";
import {
  badgeFigure,
  badgeStatus,
  barPercent,
  buddyNoteText,
  buildActivityModel,
  checkpointFill,
  levelFor,
  peakHoursText,
  tabForKey,
  trailPath,
  trailPoints,
  type Tab,
} from "../src/views/activity/model";
import { ACTIVITY_PALETTES, activityPalette } from "../src/views/activity/palette";

const en = ACTIVITY_TEXTS.en;
const zh = ACTIVITY_TEXTS.zh;

// Wednesday 1 April 2026, 10:00 in Berlin; last week holds the switch to summer time.
const WEDNESDAY = new Date(2026, 3, 1, 10);
const MONDAY = new Date(2026, 2, 9, 8);

interface Setup {
  days?: Record<string, number | [seconds: number, sessions: number]>;
  hours?: Record<number, number>;
  current?: number;
  longest?: number;
  totalSeconds?: number;
  totalSessions?: number;
}

function activity({ days = {}, hours = {}, current = 0, longest = 0, totalSeconds = 0, totalSessions = 0 }: Setup): ActivityData {
  const data = emptyActivity();
  data.heatmap = Object.entries(days).map(([date, v]): HeatmapDay => {
    const [focusSeconds, sessionCount] = Array.isArray(v) ? v : [v, v > 0 ? 1 : 0];
    return { date, focusSeconds, sessionCount };
  });
  data.hourlySummary = Object.entries(hours).map(([hour, sessionCount]) => ({ hour: Number(hour), focusSeconds: sessionCount * 1500, sessionCount }));
  data.streak = { currentStreakDays: current, longestStreakDays: longest };
  data.statistics = { ...data.statistics, totalFocusSeconds: totalSeconds, totalSessions, currentStreakDays: current, longestStreakDays: longest };
  return data;
}

describe("map days", () => {
  it.each([
    [-1, 0],
    [0, 0],
    [1, 1],
    [1499, 1],
    [1500, 2],
    [2999, 2],
    [3000, 3],
    [4499, 3],
    [4500, 4],
    [90_000, 4],
  ])("%i seconds is level %i", (seconds, level) => {
    expect(levelFor(seconds)).toBe(level);
  });

  it("lists the 35 days ending today along the calendar, missing days as zero", () => {
    const model = buildActivityModel(activity({ days: { "2026-04-01": [1499, 2], "2026-03-29": 4500, "2026-02-25": 9000 } }), WEDNESDAY);
    const dates = model.mapDays.map((d) => d.date);
    expect(dates).toHaveLength(35);
    expect(new Set(dates).size).toBe(35);
    expect([dates[0], dates[34]]).toEqual(["2026-02-26", "2026-04-01"]);
    expect(model.mapDays[34]).toEqual({ date: "2026-04-01", focusSeconds: 1499, sessionCount: 2, level: 1, minutes: 24 });
    expect(model.mapDays.find((d) => d.date === "2026-03-29")?.level).toBe(4);
    expect(model.mapDays.filter((d) => d.level > 0)).toHaveLength(2); // 2026-02-25 is outside
    expect(model.dailyDistance.map((d) => d.date)).toEqual(dates.slice(21));
  });

  it("averages the last 14 days and finds their peak", () => {
    const model = buildActivityModel(activity({ days: { "2026-04-01": 1500, "2026-03-19": 3001, "2026-03-18": 9999 } }), WEDNESDAY);
    expect(model.dailyAverageSeconds).toBe(322); // round(4501 / 14)
    expect(model.dailyPeakSeconds).toBe(3001);
    expect(buildActivityModel(emptyActivity(), WEDNESDAY).dailyPeakSeconds).toBe(0);
  });
});

describe("weeks", () => {
  it.each([
    // last week, this week, growth, line, end of the buddy sentence
    [3600, 1800, -50, "-50% · VS LAST WEEK", "This week is 30 minutes behind last week."],
    [1800, 1800, 0, "+0% · VS LAST WEEK", "This week matches last week."],
    [1800, 1829, 2, "+2% · VS LAST WEEK", "This week matches last week."],
    [1500, 4500, 200, "+200% · VS LAST WEEK", "This week is 50 minutes ahead of last week."],
    [0, 1500, null, "NO PRIOR-WEEK BASELINE", "This week is 25 minutes ahead of last week."],
  ])("last week %i s, this week %i s", (last, now, growth, line, sentence) => {
    // Last week's seconds on its Sunday (the day the clocks change), this week's on Monday.
    const data = activity({ days: { "2026-03-29": last, "2026-03-30": now }, hours: { 9: 1 }, totalSessions: 2 });
    const model = buildActivityModel(data, WEDNESDAY);
    expect(model.weeklyGrowthPercent).toBe(growth);
    expect(en.weeklyChange(model.weeklyGrowthPercent)).toBe(line);
    expect(buddyNoteText(model, en)).toBe(`09:00 is your most common Focus start. ${sentence}`);
  });

  it("on a Monday this week holds only today", () => {
    const data = activity({ days: { "2026-03-08": [3000, 2], "2026-03-09": [1500, 1], "2026-03-10": [4500, 3] } });
    const model = buildActivityModel(data, MONDAY);
    expect([model.thisWeekFocusSeconds, model.thisWeekSessions]).toEqual([1500, 1]);
    expect(model.weeklyTrail.map((w) => w.focusSeconds)).toEqual([0, 0, 0, 0, 0, 0, 3000, 1500]);
    expect(model.weeklyGrowthPercent).toBe(-50);
  });

  it("counts nothing for days after today, even when the data has them", () => {
    const data = activity({ days: { "2026-03-30": 600, "2026-04-01": 600, "2026-04-02": 9000, "2026-04-05": 9000 } });
    const model = buildActivityModel(data, WEDNESDAY);
    expect(model.thisWeekFocusSeconds).toBe(1200);
    expect(model.weeklyTrail.map((w) => w.week)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
  });

  it("starts week 1 on the Monday seven weeks back", () => {
    const data = activity({ days: { "2026-02-08": 100, "2026-02-09": 200, "2026-02-15": 400, "2026-02-16": 800 } });
    const trail = buildActivityModel(data, WEDNESDAY).weeklyTrail;
    expect(trail[0].focusSeconds).toBe(600);
    expect(trail[1].focusSeconds).toBe(800);
  });
});

describe("start hours and the buddy note", () => {
  it("takes the earliest of tied peak hours and lists them all", () => {
    const model = buildActivityModel(activity({ hours: { 14: 3, 9: 3, 10: 2, 23: 1 }, totalSessions: 9 }), WEDNESDAY);
    expect(model.startHours).toHaveLength(24);
    expect(model.startHours[0]).toEqual({ hour: 0, focusSeconds: 0, sessionCount: 0 });
    expect(model.peakStartHour).toBe(9);
    expect(model.peakStartHours).toEqual([9, 14]);
    expect(peakHoursText(model, en)).toBe("09:00 / 14:00 · MOST STARTS");
  });

  it.each([
    ["no history at all", activity({}), en.emptyBuddyNote],
    ["focus yesterday but no start hours in range", activity({ days: { "2026-03-31": 1500 }, totalSessions: 1 }), en.noRecentBuddyNote],
    ["start hours but a zero total (stale statistics)", activity({ hours: { 9: 1 } }), en.emptyBuddyNote],
  ])("%s", (_, data, text) => {
    const model = buildActivityModel(data, WEDNESDAY);
    expect(model.buddyNote).toBeNull();
    expect(buddyNoteText(model, en)).toBe(text);
  });

  it("says more or less time in Chinese", () => {
    const ahead = buildActivityModel(activity({ days: { "2026-03-30": 3600 }, hours: { 7: 1 }, totalSessions: 1 }), WEDNESDAY);
    const behind = buildActivityModel(activity({ days: { "2026-03-29": 3600 }, hours: { 7: 1 }, totalSessions: 1 }), WEDNESDAY);
    expect(buddyNoteText(ahead, zh)).toContain("多 60 分钟");
    expect(buddyNoteText(behind, zh)).toContain("少 60 分钟");
    expect(buddyNoteText(behind, zh).startsWith("07:00")).toBe(true);
  });
});

describe("badges", () => {
  const badge = (data: ActivityData, id: string) =>
    buildActivityModel(data, WEDNESDAY).badgeGroups.flatMap((g) => g.badges).find((b) => b.id === id)!;

  it.each([
    [{ longest: 8 }, "streak-3", "ACHIEVED · 8 DAYS"],
    [{ longest: 8 }, "streak-7", "ACHIEVED · 8 DAYS"],
    [{ longest: 8 }, "streak-14", "8 / 14 DAYS"],
    [{ totalSeconds: 12_600 }, "hours-10", "3.5 / 10 HOURS"],
    [{ totalSeconds: 1000 }, "hours-10", "0.3 / 10 HOURS"],
    [{ totalSeconds: 36_000 }, "hours-10", "ACHIEVED · 10 HOURS"],
    [{ totalSessions: 1 }, "count-1", "ACHIEVED · 1 FOCUS"],
    [{ totalSessions: 499 }, "count-500", "499 / 500 FOCUS"],
  ])("%o: %s reads %s", (setup, id, status) => {
    expect(badgeStatus(badge(activity(setup), id), en)).toBe(status);
  });

  it("uses the Chinese units", () => {
    expect(badgeStatus(badge(activity({ longest: 8 }), "streak-14"), zh)).toBe("8 / 14 天");
    expect(badgeStatus(badge(activity({ longest: 8 }), "streak-3"), zh)).toBe("已达成 · 8 天");
  });

  it("shows whole figures without decimals and others with one", () => {
    expect([0, 3, 3.5, 3.04, 12.25].map(badgeFigure)).toEqual(["0", "3", "3.5", "3.0", "12.3"]);
  });

  it("builds three groups of six with their icons and counts what is earned", () => {
    const model = buildActivityModel(activity({ longest: 21, totalSessions: 100, totalSeconds: 90_000 }), WEDNESDAY);
    expect(model.badgeGroups.map((g) => g.id)).toEqual(["streak", "count", "rhythm"]);
    expect(model.badgeGroups.map((g) => g.badges.map((b) => b.icon))).toEqual([
      ["3", "7", "14", "21", "30", "66"],
      ["◆", "10", "50", "100", "250", "500"],
      ["10H", "25H", "50H", "100H", "250H", "500H"],
    ]);
    expect(model.unlockedBadgeCount).toBe(4 + 4 + 2);
  });

  it.each([
    ["the empty record", {}, "streak-3"],
    ["the greatest progress", { longest: 1, totalSessions: 5 }, "count-10"],
    ["a tie goes to the earlier group", { longest: 7, totalSessions: 5 }, "streak-14"],
    ["hours beat a lower tie", { longest: 14, totalSessions: 50, totalSeconds: 18 * 3600 }, "hours-25"],
  ])("the next badge for %s", (_, setup, id) => {
    expect(buildActivityModel(activity(setup), WEDNESDAY).nextBadge?.id).toBe(id);
  });

  it("has no next badge once all 18 are earned", () => {
    const model = buildActivityModel(activity({ longest: 66, totalSessions: 500, totalSeconds: 500 * 3600 }), WEDNESDAY);
    expect([model.unlockedBadgeCount, model.nextBadge]).toEqual([18, null]);
  });
});

describe("next checkpoint", () => {
  it.each([
    [0, 3, 0],
    [2, 3, 2 / 3],
    [3, 7, 3 / 7],
    [65, 66, 65 / 66],
    [66, null, 1],
    [400, null, 1],
  ])("current streak %i: milestone %s, fill %d", (current, milestone, fill) => {
    const model = buildActivityModel(activity({ current }), WEDNESDAY);
    expect(model.nextStreakMilestone).toBe(milestone);
    expect(checkpointFill(current, model.nextStreakMilestone)).toBeCloseTo(fill);
  });
});

describe("the failed-load record", () => {
  it("shows empty figures, the first badge next and the empty note", () => {
    const model = buildActivityModel(emptyActivity(), WEDNESDAY);
    expect(model.mapDays.every((d) => d.level === 0)).toBe(true);
    expect(peakHoursText(model, en)).toBe("No start-hour data yet");
    expect(model.weeklyTrail.every((w) => w.focusSeconds === 0)).toBe(true);
    expect(en.weeklyChange(model.weeklyGrowthPercent)).toBe("NO PRIOR-WEEK BASELINE");
    expect(model.unlockedBadgeCount).toBe(0);
    expect(en.badgeName(model.nextBadge!.id)).toBe("Three-Day Crew");
    expect(badgeStatus(model.nextBadge!, en)).toBe("0 / 3 DAYS");
    expect(buddyNoteText(model, en)).toBe(en.emptyBuddyNote);
  });

  it("survives a partial or odd reply", () => {
    const data = { ...emptyActivity(), heatmap: [{ date: "2026-04-01", focusSeconds: Number.NaN, sessionCount: -1 }] };
    const model = buildActivityModel(data as ActivityData, WEDNESDAY);
    expect(model.mapDays[34]).toMatchObject({ level: 0, minutes: 0, sessionCount: 0 });
  });
});

describe("chart geometry", () => {
  it.each([
    [0, 0, 5, 5],
    [1500, 3000, 5, 50],
    [3000, 3000, 5, 100],
    [1, 1000, 3, 3],
    [2, 0, 3, 200], // never divides by zero
  ])("bar of %i against %i (floor %i) is %d %%", (value, largest, floor, percent) => {
    expect(barPercent(value, largest, floor)).toBe(percent);
  });

  it("places the eight weeks from x 14 to 546 and y 116 (nothing) to 16 (the largest)", () => {
    const points = trailPoints([0, 3600, 7200, 0, 0, 0, 0, 1800]);
    expect(points[0]).toEqual({ x: 14, y: 116 });
    expect(points[2]).toEqual({ x: 14 + (2 / 7) * 532, y: 16 });
    expect(points[7]).toEqual({ x: 546, y: 116 - 25 });
    expect(trailPoints(new Array(8).fill(0)).every((p) => p.y === 116)).toBe(true);
  });

  it("draws the route as steps: across, then up or down", () => {
    expect(trailPath([{ x: 14, y: 116 }, { x: 90, y: 16 }, { x: 166, y: 66 }])).toBe("M 14 116 H 90 V 16 H 166 V 66");
  });
});

describe("tab keys", () => {
  it.each<[Tab, string, Tab | null]>([
    ["map", "ArrowRight", "insights"],
    ["badges", "ArrowRight", "map"],
    ["map", "ArrowLeft", "badges"],
    ["insights", "ArrowLeft", "map"],
    ["badges", "Home", "map"],
    ["map", "End", "badges"],
    ["insights", "ArrowDown", null],
    ["insights", "Enter", null],
    ["insights", "Tab", null],
  ])("%s + %s gives %s", (tab, key, next) => {
    expect(tabForKey(tab, key)).toBe(next);
  });
});

describe("palette", () => {
  it.each(["bogus", "", "constructor", "toString"])("an unknown theme %j gets the tomato colours", (theme) => {
    expect(activityPalette(theme)).toBe(ACTIVITY_PALETTES.tomato);
  });
});
