// The activity view's own text table, in English and Simplified Chinese.
import type { ActivityTexts, Language } from "./types";

const pad2 = (n: number) => String(n).padStart(2, "0");

export const BADGE_NAMES: Record<string, Record<Language, string>> = {
  "streak-3": { en: "Three-Day Crew", zh: "三日结伴" },
  "streak-7": { en: "Week Together", zh: "一周同行" },
  "streak-14": { en: "Next Camp", zh: "下个营地" },
  "streak-21": { en: "21-Day Trail", zh: "21日同行" },
  "streak-30": { en: "Monthly Traveler", zh: "月度旅人" },
  "streak-66": { en: "Steady Rhythm", zh: "稳固节奏" },
  "count-1": { en: "First Departure", zh: "初次启程" },
  "count-10": { en: "Ten Stretches", zh: "十段旅程" },
  "count-50": { en: "Steady Journey", zh: "稳步远行" },
  "count-100": { en: "Century Together", zh: "百次同行" },
  "count-250": { en: "Veteran Buddy", zh: "资深旅伴" },
  "count-500": { en: "Expedition Log", zh: "远征记录" },
  "hours-10": { en: "First Long Trail", zh: "初成长途" },
  "hours-25": { en: "Seasoned Walker", zh: "进阶旅程" },
  "hours-50": { en: "Long-Haul Buddy", zh: "长途搭子" },
  "hours-100": { en: "Hundred-Hour Camp", zh: "百时营地" },
  "hours-250": { en: "Long Expedition", zh: "漫长远征" },
  "hours-500": { en: "Enduring Expedition", zh: "恒久远征" },
};

const badgeName = (language: Language) => (id: string) => BADGE_NAMES[id]?.[language] ?? id;

/** Texts that read the same in both languages. */
const SHARED = {
  eyebrow: "EXPEDITION LOG",
  loadingRecords: "LOADING LOCAL FOCUS…",
  localRecords: "LOCAL FOCUS RECORDS",
  currentPet: (species: string) => `Current pet: ${species}`,
  legendRanges: ["0", "1–24", "25–49", "50–74", "75+"],
  distanceTooltip: (date: string, minutes: number) => `${date} · ${minutes}M`,
  startHourTooltip: (hour: number, sessions: number, duration: string) => `${pad2(hour)}:00 · ${sessions} FOCUS · ${duration}`,
  weekTooltip: (week: number, hours: string) => `W${week} · ${hours}H`,
  weekLabel: (week: number) => `W${week}`,
  hourAxis: ["00", "06", "12", "18", "23"],
} satisfies Partial<ActivityTexts>;

const en: ActivityTexts = {
  title: "Focus Expedition",
  subtitle: "Look back on every Focus journey together",
  daysTogether: "DAYS TOGETHER",
  tabsLabel: "Activity views",
  mapTab: "MAP",
  insightsTab: "INSIGHTS",
  badgesTab: "BADGES",
  mapTitle: "35-Day Journey Map",
  mapRange: "LAST 35 DAYS",
  today: "TODAY",
  thisWeek: "THIS WEEK",
  allTime: "ALL TIME",
  focus: "FOCUS",
  nextCheckpoint: "NEXT CHECKPOINT",
  allCampsReached: "All current streak camps reached",
  daysProgress: (s, m) => `${s} / ${m} DAYS`,
  buddyNote: "BUDDY NOTE",
  emptyBuddyNote: "Complete a Focus and your buddy will summarize your real rhythm here.",
  noRecentBuddyNote: "You have Focus history, but no start-hour pattern in the last 84 days.",
  buddySummary: (hour, delta) =>
    `${pad2(hour)}:00 is your most common Focus start. ` +
    (delta === 0
      ? "This week matches last week."
      : `This week is ${Math.abs(delta)} minutes ${delta > 0 ? "ahead of" : "behind"} last week.`),
  minuteLegend: "DAILY FOCUS MINUTES",
  minuteUnit: "MIN",
  trailPhrases: ["Journey not started", "First steps", "Steady progress", "Camp established", "Long journey"],
  mapTooltip: (date, phrase, minutes, sessions) =>
    `${date} · ${phrase} · ${minutes} minutes · ${sessions} Focus sessions`,
  dailyDistance: "DAILY DISTANCE",
  last14Days: "LAST 14 DAYS",
  focusByStartHour: "FOCUS BY START HOUR",
  last84Days: "LAST 84 DAYS",
  mostStarts: "MOST STARTS",
  weekTrail: "8 WEEK TRAIL",
  weeklyFocusHours: "WEEKLY FOCUS HOURS",
  average: "AVG",
  peak: "PEAK",
  noStartHour: "No start-hour data yet",
  weeklyChange: (n) => (n === null ? "NO PRIOR-WEEK BASELINE" : `${n >= 0 ? "+" : ""}${n}% · VS LAST WEEK`),
  noWeeklyData: "No Focus records in the last eight weeks",
  badgeUnlocked: "UNLOCKED",
  nextMilestone: "NEXT MILESTONE",
  allMilestonesReached: "All milestones reached",
  localMilestones: "MILESTONES",
  badgeNote:
    "Badges unlock from completed Focus records. Streaks mark a steady rhythm; they do not define a fixed habit-formation deadline.",
  groupTitles: { streak: "STREAK TRAIL", count: "FOCUS COUNT", rhythm: "TIME TRAIL" },
  groupSubtitles: {
    streak: "Complete at least one Focus each day",
    count: "Only completed Focus sessions count",
    rhythm: "Uses lifetime completed Focus time",
  },
  badgeName: badgeName("en"),
  badgeDescription: (id, t) =>
    id.startsWith("streak-")
      ? `Focus for ${t} consecutive days`
      : id.startsWith("count-")
        ? `Complete ${t} Focus sessions`
        : `Accumulate ${t} Focus hours`,
  achieved: "ACHIEVED",
  units: { days: "DAYS", focus: "FOCUS", hours: "HOURS" },
  ...SHARED,
};

const zh: ActivityTexts = {
  title: "专注旅程",
  subtitle: "一起回顾每一段专注旅程",
  daysTogether: "连续同行",
  tabsLabel: "Activity 页面",
  mapTab: "地图 MAP",
  insightsTab: "洞察 INSIGHTS",
  badgesTab: "徽章 BADGES",
  mapTitle: "35 日旅程地图",
  mapRange: "最近 35 天",
  today: "今日",
  thisWeek: "本周",
  allTime: "全部记录",
  focus: "FOCUS",
  nextCheckpoint: "下一个营地",
  allCampsReached: "已抵达所有连续营地",
  daysProgress: (s, m) => `${s} / ${m} 天`,
  buddyNote: "BUDDY NOTE",
  emptyBuddyNote: "完成一次专注，伙伴会在这里总结你真实的节奏。",
  noRecentBuddyNote: "你已有专注记录，但最近 84 天里还没有开始时段的规律。",
  buddySummary: (hour, delta) =>
    `${pad2(hour)}:00 是你最常开始专注的时间。` +
    (delta === 0
      ? "本周与上周持平。"
      : `本周比上周${delta > 0 ? "多" : "少"} ${Math.abs(delta)} 分钟。`),
  minuteLegend: "每日 Focus 分钟",
  minuteUnit: "分钟",
  trailPhrases: ["旅程尚未开始", "初次迈步", "稳步前行", "营地已安扎", "长途远行"],
  mapTooltip: (date, phrase, minutes, sessions) => `${date} · ${phrase} · ${minutes} 分钟 · ${sessions} 次专注`,
  dailyDistance: "DAILY DISTANCE",
  last14Days: "最近 14 天",
  focusByStartHour: "FOCUS BY START HOUR",
  last84Days: "最近 84 天",
  mostStarts: "最常开始",
  weekTrail: "8 WEEK TRAIL",
  weeklyFocusHours: "每周专注小时",
  average: "日均",
  peak: "峰值",
  noStartHour: "暂无开始时段数据",
  weeklyChange: (n) => (n === null ? "没有上周基线" : `${n >= 0 ? "+" : ""}${n}% · 对比上周`),
  noWeeklyData: "最近八周没有专注记录",
  badgeUnlocked: "已解锁",
  nextMilestone: "下个目标",
  allMilestonesReached: "已达成所有里程碑",
  localMilestones: "里程碑",
  badgeNote: "徽章根据已完成的专注记录解锁。连续天数代表稳定的节奏，并不是养成习惯的固定期限。",
  groupTitles: {
    streak: "STREAK TRAIL · 连续同行",
    count: "FOCUS COUNT · 完成次数",
    rhythm: "TIME TRAIL · 累计时长",
  },
  groupSubtitles: {
    streak: "每天至少完成一次专注",
    count: "只计算已完成的专注",
    rhythm: "按累计完成的专注时长计算",
  },
  badgeName: badgeName("zh"),
  badgeDescription: (id, t) =>
    id.startsWith("streak-")
      ? `连续专注 ${t} 天`
      : id.startsWith("count-")
        ? `完成 ${t} 次专注`
        : `累计专注 ${t} 小时`,
  achieved: "已达成",
  units: { days: "天", focus: "FOCUS", hours: "小时" },
  ...SHARED,
};

export const ACTIVITY_TEXTS: Record<Language, ActivityTexts> = { en, zh };
