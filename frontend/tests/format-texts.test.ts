import { describe, expect, it } from "vitest";
import { addDays, dayWindow, localDateKey } from "../src/format/date";
import { formatCountdown, formatDuration } from "../src/format/time";
import { ACTIVITY_TEXTS } from "../src/texts/activity";
import { resolveLanguage } from "../src/texts/language";
import { MAIN_TEXTS } from "../src/texts/main";

describe("formats", () => {
  it.each([
    [0, "0M"],
    [59, "0M"],
    [1500, "25M"],
    [3599, "59M"],
    [3600, "1H 00M"],
    [3900, "1H 05M"],
    [45000, "12H 30M"],
  ])("duration of %i s is %s", (s, text) => expect(formatDuration(s)).toBe(text));

  it.each([
    [0, "00:00"],
    [249, "04:09"],
    [1500, "25:00"],
    [7200, "120:00"],
  ])("countdown of %i s is %s", (s, text) => expect(formatCountdown(s)).toBe(text));
});

describe("local date keys", () => {
  it.each([
    [new Date(2026, 2, 1, 0, 5), 14, "2026-02-16", "2026-03-01"],
    [new Date(2024, 2, 1, 23, 55), 2, "2024-02-29", "2024-03-01"],
    [new Date(2026, 0, 3, 9), 5, "2025-12-30", "2026-01-03"],
    // the night clocks go forward: a 24-hour step back from 00:30 would land on the 28th
    [new Date(2026, 2, 30, 0, 30), 2, "2026-03-29", "2026-03-30"],
    [new Date(2026, 9, 26, 23, 30), 2, "2026-10-25", "2026-10-26"],
  ])("window ending %s over %i days", (now, days, startDate, endDate) => {
    expect(dayWindow(days, now)).toEqual({ startDate, endDate });
  });

  it("pads years, months and days", () => {
    expect(localDateKey(new Date(987, 0, 7))).toBe("0987-01-07");
    expect(localDateKey(addDays(new Date(2025, 11, 31, 23, 59), 1))).toBe("2026-01-01");
  });
});

describe("language resolution", () => {
  it.each([
    ["system", ["zh-Hant-TW", "en"], undefined, "zh"],
    ["system", ["en-GB", "zh-CN"], undefined, "en"],
    ["system", [], "ZH-cn", "zh"],
    ["system", undefined, undefined, "en"],
    ["system", ["de-DE"], "zh", "en"],
    ["zh", ["en-US"], undefined, "zh"],
    ["en", ["zh-CN"], undefined, "en"],
    ["fr", ["zh-CN"], undefined, "en"], // a value the tables do not know
    ["", ["zh-CN"], undefined, "en"],
  ])("%s with %o / %s gives %s", (setting, languages, language, expected) => {
    expect(resolveLanguage(setting, { languages, language })).toBe(expected);
  });
});

describe("text tables", () => {
  // The texts that read the same in both languages and used to be written in the views.
  const SHARED_MAIN = [
    "customPreset", "themeLabels", "languageLabels", "checkForUpdatesIcon", "unsavedMark", "stepDown",
    "stepUp", "percent", "renderFailed", "notchUnavailable", "notchUnavailableReason", "notchPet",
  ];
  const SHARED_EXPEDITION = [
    "eyebrow", "loadingRecords", "localRecords", "currentPet", "legendRanges", "distanceTooltip",
    "startHourTooltip", "weekTooltip", "weekLabel", "hourAxis",
  ];

  it("have the same keys in both languages, the shared ones among them, none empty", () => {
    for (const [tables, shared] of [
      [MAIN_TEXTS, SHARED_MAIN],
      [ACTIVITY_TEXTS, SHARED_EXPEDITION],
    ] as const) {
      const en = Object.keys(tables.en).sort();
      expect(en).toEqual(expect.arrayContaining([...shared]));
      expect(Object.keys(tables.zh).sort()).toEqual(en);
      for (const table of [tables.en, tables.zh]) {
        for (const [key, value] of Object.entries(table)) {
          const sample = typeof value === "function" ? value("x", "y", 2, 3) : value;
          expect(sample, key).toBeTruthy();
          if (typeof sample === "object") for (const v of Object.values(sample)) expect(v, key).toBeTruthy();
        }
      }
      for (const key of shared) {
        const [en, zh] = [tables.en, tables.zh].map((t) => (t as unknown as Record<string, unknown>)[key]);
        const sample = (v: unknown) => (typeof v === "function" ? v("x", 2, "3") : v);
        expect(sample(zh), key).toEqual(sample(en));
      }
    }
  });

  it("keep the wording the views had for the texts that moved out of them", () => {
    const { en } = MAIN_TEXTS;
    const x = ACTIVITY_TEXTS.zh;
    expect([en.customPreset, en.themeLabels.warm, en.languageLabels.zh, en.checkForUpdatesIcon, en.unsavedMark]).toEqual([
      "CUSTOM",
      "Warm Retro",
      "中文",
      "↻",
      "●",
    ]);
    expect([en.stepDown("FOCUS DURATION"), en.percent(42), en.notchUnavailableReason("No notch")]).toEqual([
      "FOCUS DURATION -",
      "42%",
      "Reason: No notch",
    ]);
    expect([x.distanceTooltip("2026-03-01", 25), x.startHourTooltip(9, 3, "1H 15M"), x.weekTooltip(8, "2.5"), x.weekLabel(1)]).toEqual([
      "2026-03-01 · 25M",
      "09:00 · 3 FOCUS · 1H 15M",
      "W8 · 2.5H",
      "W1",
    ]);
    expect([x.eyebrow, x.loadingRecords, x.localRecords, x.currentPet("pig")]).toEqual([
      "EXPEDITION LOG",
      "LOADING LOCAL FOCUS…",
      "LOCAL FOCUS RECORDS",
      "Current pet: pig",
    ]);
  });

  it("fills templates the way each language writes them", () => {
    const { en, zh } = MAIN_TEXTS;
    expect(en.buddyCamp(en.petNames.pupply)).toBe("PUPPY PAL CAMP");
    expect(zh.buddyCamp(zh.petNames.tomato)).toBe("番茄营地");
    expect(en.previewModeAndPhase("NOTCH", en.ready)).toBe("NOTCH · READY");
    expect(en.previewTheme("Soft Pink")).toBe("THEME / SOFT PINK");
    expect(zh.previewTheme("Soft Pink")).toBe("主题 / Soft Pink");
    expect(en.campPhaseNote(en.focus, 3)).toBe("FOCUS · SESSION 03");
    expect(zh.campPhaseNote(zh.focus, 3)).toBe("专注 · 第 3 次");
    expect(en.campFocusMessage(52)).toBe("52% · Keep your current rhythm; your buddy is with you.");
    expect([zh.start, zh.buddyTab, zh.focusTab, zh.systemTab]).toEqual(["开始", "伙伴", "专注", "系统"]);
    expect(zh.focusWorkAndRest(25, 5)).toBe("25 分钟专注 · 5 分钟休息");
  });

  it("writes the expedition sentences and keeps the English labels in Chinese", () => {
    const { en, zh } = ACTIVITY_TEXTS;
    expect([zh.mapTab, zh.insightsTab, zh.badgesTab]).toEqual(["地图 MAP", "洞察 INSIGHTS", "徽章 BADGES"]);
    expect([zh.focus, zh.buddyNote, zh.dailyDistance, zh.focusByStartHour, zh.weekTrail, zh.units.focus]).toEqual([
      "FOCUS",
      "BUDDY NOTE",
      "DAILY DISTANCE",
      "FOCUS BY START HOUR",
      "8 WEEK TRAIL",
      "FOCUS",
    ]);
    expect(en.buddySummary(9, -30)).toBe("09:00 is your most common Focus start. This week is 30 minutes behind last week.");
    expect(en.buddySummary(14, 0)).toBe("14:00 is your most common Focus start. This week matches last week.");
    expect(zh.buddySummary(9, 12)).toContain("多");
    expect(zh.buddySummary(9, -12)).toContain("少");
    expect([en.weeklyChange(-50), en.weeklyChange(0), en.weeklyChange(null)]).toEqual([
      "-50% · VS LAST WEEK",
      "+0% · VS LAST WEEK",
      "NO PRIOR-WEEK BASELINE",
    ]);
    expect([en.badgeName("streak-3"), zh.badgeName("hours-500")]).toEqual(["Three-Day Crew", "恒久远征"]);
    expect([en.badgeDescription("streak-7", 7), en.badgeDescription("count-10", 10), en.badgeDescription("hours-25", 25)]).toEqual([
      "Focus for 7 consecutive days",
      "Complete 10 Focus sessions",
      "Accumulate 25 Focus hours",
    ]);
  });
});
