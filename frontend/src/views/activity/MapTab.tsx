// MAP: the 35-day diamond grid, the figure cards, the next camp and the buddy note.
import { formatDuration } from "../../format/time";
import type { ActivityData } from "../../stores/activity";
import type { ActivityTexts } from "../../texts/types";
import { type ActivityModel, buddyNoteText, checkpointFill, type Level } from "./model";
import { Card, CardHeading } from "./Card";
import { Meter } from "./Meter";
import { edgeOf } from "./tipEdge";

const LEVELS: readonly Level[] = [0, 1, 2, 3, 4];

interface TabProps {
  model: ActivityModel;
  data: ActivityData;
  x: ActivityTexts;
}

function Figure({ label, value, seconds, x }: { label: string; value: number; seconds: number; x: ActivityTexts }) {
  return (
    <Card class="xp-figure">
      <p class="xp-label">{label}</p>
      <p class="xp-figure-value">{value}</p>
      <p class="xp-figure-note">
        {formatDuration(seconds)} {x.focus}
      </p>
    </Card>
  );
}

export function MapTab({ model, data, x }: TabProps) {
  const today = model.mapDays[model.mapDays.length - 1];
  const streak = data.streak.currentStreakDays;
  const milestone = model.nextStreakMilestone;
  return (
    <div class="xp-map">
      <div class="xp-map-top">
        <Card class="xp-map-card">
          <CardHeading title={x.mapTitle} note={x.mapRange} />
          <div class="xp-diamonds">
            {model.mapDays.map((day, i) => {
              const tip = x.mapTooltip(day.date, x.trailPhrases[day.level], day.minutes, day.sessionCount);
              const isToday = i === model.mapDays.length - 1;
              return (
                <div
                  key={day.date}
                  class={`xp-tip xp-diamond-cell${edgeOf(i, 7)}`}
                  tabIndex={0}
                  role="img"
                  aria-label={tip}
                  data-tip={tip}
                  data-level={day.level}
                >
                  <span class={`xp-diamond xp-level-${day.level}${isToday ? " xp-today" : ""}`} />
                </div>
              );
            })}
          </div>
        </Card>
        <div class="xp-figures">
          <Figure label={x.today} value={today.sessionCount} seconds={today.focusSeconds} x={x} />
          <Figure label={x.thisWeek} value={model.thisWeekSessions} seconds={model.thisWeekFocusSeconds} x={x} />
          <Figure label={x.allTime} value={data.statistics.totalSessions} seconds={data.statistics.totalFocusSeconds} x={x} />
        </div>
      </div>
      <Card class="xp-checkpoint">
        <div>
          <p class="xp-label">{x.nextCheckpoint}</p>
          <p class="xp-checkpoint-value">{milestone === null ? x.allCampsReached : x.daysProgress(streak, milestone)}</p>
        </div>
        <Meter class="xp-checkpoint-meter" fill={checkpointFill(streak, milestone)} />
      </Card>
      <div class="xp-map-bottom">
        <Card class="xp-legend">
          <p class="xp-label">{x.minuteLegend}</p>
          <ul>
            {LEVELS.map((level) => (
              <li key={level}>
                <span class={`xp-diamond xp-diamond-small xp-level-${level}`} />
                {x.legendRanges[level]} {x.minuteUnit} · {x.trailPhrases[level]}
              </li>
            ))}
          </ul>
        </Card>
        <Card class="xp-buddy">
          <p class="xp-label">{x.buddyNote}</p>
          <p class="xp-buddy-text">{buddyNoteText(model, x)}</p>
        </Card>
      </div>
    </div>
  );
}
