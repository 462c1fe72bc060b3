// The back end's texts (tray menu, tooltip, notifications) live beside the pages' tables;
// the C++ build reads the same file. Its English is the program's wording since before it
// spoke Chinese, and its Chinese follows the pages' words for the same things.
import { describe, expect, it } from "vitest";
import NATIVE from "../src/texts/native.json";
import { MAIN_TEXTS } from "../src/texts/main";

describe("native text table", () => {
  it("gives both languages the same keys, none empty", () => {
    const keys = Object.keys(NATIVE.en).sort();
    expect(Object.keys(NATIVE).sort()).toEqual(["en", "zh"]);
    expect(Object.keys(NATIVE.zh).sort()).toEqual(keys);
    for (const table of [NATIVE.en, NATIVE.zh]) for (const [key, text] of Object.entries(table)) expect(text.trim(), key).not.toBe("");
  });

  it("keeps the English texts exactly", () => {
    expect(NATIVE.en).toEqual({
      trayOpenTimer: "Open Timer",
      trayStart: "Start",
      trayPause: "Pause",
      trayReset: "Reset",
      traySkip: "Skip",
      trayActivity: "Activity",
      traySettings: "Settings",
      trayQuit: "Quit",
      trayTooltip: "Tandlet",
      breakCompleteTitle: "Break complete",
      breakCompleteBody: "Time to start the next focus session.",
      focusCompleteTitle: "Focus complete",
      focusCompleteBody: "Take a short break.",
      longBreakUnlockedTitle: "Long break unlocked",
      longBreakUnlockedBody: "You finished a full focus cycle. Take a longer break.",
      historyUnsavedTitle: "Focus history not saved",
      historyUnsavedBody:
        "A completed focus session could not be written to your history yet. Tandlet keeps it and adds it as soon as the history can be written.",
      awayPausedTitle: "Focus paused",
      awayPausedLine: "Paused while you were away · {minutes} min",
      awayResume: "Resume",
    });
  });

  it("uses the pages' Chinese words for the same actions and phases", () => {
    const zh = MAIN_TEXTS.zh;
    expect([NATIVE.zh.trayStart, NATIVE.zh.trayPause, NATIVE.zh.trayReset, NATIVE.zh.traySkip, NATIVE.zh.trayActivity]).toEqual([
      zh.start,
      zh.pause,
      zh.reset,
      zh.skip,
      zh.activityMapLink,
    ]);
    expect(NATIVE.zh.focusCompleteTitle).toBe(zh.campCompleteNote.split(" · ")[0]);
    expect(NATIVE.zh.longBreakUnlockedTitle).toContain(zh.longBreak);
    expect(NATIVE.zh.breakCompleteBody).toContain(zh.focus);
    // "Open Timer" names the timer as the pages do.
    expect(NATIVE.zh.trayOpenTimer).toContain(zh.timerAriaLabel.replace("Tandlet ", ""));
    // The away notification's button resumes as the popover's does, in the same word.
    expect(NATIVE.zh.awayResume).toBe(zh.resume);
    expect(NATIVE.en.awayResume.toUpperCase()).toBe(MAIN_TEXTS.en.resume);
    // The minutes go into the line where its slot stands, in both languages.
    expect(NATIVE.en.awayPausedLine).toContain("{minutes}");
    expect(NATIVE.zh.awayPausedLine).toContain("{minutes}");
    // The product's name is never translated, in the pages or here.
    expect(NATIVE.zh.trayTooltip).toBe("Tandlet");
  });
});
