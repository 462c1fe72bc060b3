// INSIGHTS: daily distance, start hours and the eight-week trail.
import { formatDuration } from "../../format/time";
import type { ActivityTexts } from "../../texts/types";
import {
  type ActivityModel,
  barPercent,
  peakHoursText,
  TRAIL_GUIDES,
  TRAIL_HEIGHT,
  TRAIL_WIDTH,
  trailPath,
  trailPoints,
  weekHours,
} from "./model";
import { Card, CardHeading } from "./Card";
import { edgeOf } from "./tipEdge";

function DailyDistance({ model, x }: { model: ActivityModel; x: ActivityTexts }) {
  const days = model.dailyDistance;
  return (
    <Card class="xp-distance">
      <CardHeading title={x.dailyDistance} note={x.last14Days} />
      <div class="xp-bars xp-distance-bars">
        {days.map((day, i) => {
          const tip = x.distanceTooltip(day.date, day.minutes);
          return (
            <div key={day.date} class={`xp-tip xp-bar-slot${edgeOf(i, days.length)}`} tabIndex={0} role="img" aria-label={tip} data-tip={tip}>
              <span
                class={`xp-bar${day.focusSeconds > 0 ? "" : " xp-bar-empty"}`}
                style={{ height: `${barPercent(day.focusSeconds, model.dailyPeakSeconds, 5)}%` }}
              />
            </div>
          );
        })}
      </div>
      <p class="xp-chart-foot">
        <span>
          {x.average} {formatDuration(model.dailyAverageSeconds)}
        </span>
        <span>
          {x.peak} {formatDuration(model.dailyPeakSeconds)}
        </span>
      </p>
    </Card>
  );
}

function StartHours({ model, x }: { model: ActivityModel; x: ActivityTexts }) {
  const hours = model.startHours;
  const largest = Math.max(...hours.map((b) => b.sessionCount));
  const peaks = new Set(model.peakStartHours);
  return (
    <Card class="xp-hours">
      <CardHeading title={x.focusByStartHour} note={x.last84Days} />
      <div class="xp-bars xp-hour-bars">
        {hours.map((bucket, i) => {
          const tip = x.startHourTooltip(bucket.hour, bucket.sessionCount, formatDuration(bucket.focusSeconds));
          const kind = peaks.has(bucket.hour) ? " xp-bar-peak" : bucket.sessionCount > 0 ? "" : " xp-bar-empty";
          return (
            <div key={bucket.hour} class={`xp-tip xp-bar-slot${edgeOf(i, hours.length)}`} tabIndex={0} role="img" aria-label={tip} data-tip={tip}>
              <span class={`xp-bar xp-hour-bar${kind}`} style={{ height: `${barPercent(bucket.sessionCount, largest, 3)}%` }} />
            </div>
          );
        })}
      </div>
      <div class="xp-hour-axis" aria-hidden="true">
        {x.hourAxis.map((label) => (
          <span key={label}>{label}</span>
        ))}
      </div>
      <p class="xp-chart-foot">{peakHoursText(model, x)}</p>
    </Card>
  );
}

const percentX = (x: number) => `${(x / TRAIL_WIDTH) * 100}%`;
const percentY = (y: number) => `${(y / TRAIL_HEIGHT) * 100}%`;

function WeekTrail({ model, x }: { model: ActivityModel; x: ActivityTexts }) {
  const weeks = model.weeklyTrail;
  const points = trailPoints(weeks.map((w) => w.focusSeconds));
  const hasTrail = weeks.some((w) => w.focusSeconds > 0);
  const path = trailPath(points);
  return (
    <Card class="xp-trail">
      <CardHeading title={x.weekTrail} note={x.weeklyFocusHours} />
      {hasTrail ? (
        <div class="xp-trail-plot">
          <svg viewBox={`0 0 ${TRAIL_WIDTH} ${TRAIL_HEIGHT}`} preserveAspectRatio="none" aria-hidden="true">
            {TRAIL_GUIDES.map((y) => (
              <line key={y} class="xp-trail-guide" x1={0} x2={TRAIL_WIDTH} y1={y} y2={y} vector-effect="non-scaling-stroke" />
            ))}
            <path class="xp-trail-shadow" d={path} vector-effect="non-scaling-stroke" />
            <path class="xp-trail-route" d={path} vector-effect="non-scaling-stroke" />
          </svg>
          {points.map((p, i) => (
            <span
              key={`point-${i}`}
              class={`xp-trail-point${i === points.length - 1 ? " xp-trail-now" : ""}`}
              style={{ left: percentX(p.x), top: percentY(p.y) }}
            />
          ))}
          {points.map((p, i) => {
            const tip = x.weekTooltip(weeks[i].week, weekHours(weeks[i].focusSeconds));
            return (
              <div
                key={`hit-${i}`}
                class={`xp-tip xp-trail-hit${edgeOf(i, points.length)}`}
                style={{ left: percentX(p.x), top: percentY(p.y) }}
                tabIndex={0}
                role="img"
                aria-label={tip}
                data-tip={tip}
              />
            );
          })}
        </div>
      ) : (
        <div class="xp-trail-plot xp-trail-empty">
          <p>{x.noWeeklyData}</p>
        </div>
      )}
      <div class="xp-trail-labels" aria-hidden="true">
        {points.map((p, i) => (
          <span key={i} class={i === points.length - 1 ? "xp-trail-label-now" : undefined} style={{ left: percentX(p.x) }}>
            {x.weekLabel(weeks[i].week)}
          </span>
        ))}
      </div>
      <p class="xp-chart-foot">
        <span>{x.weeklyChange(model.weeklyGrowthPercent)}</span>
        <span>
          {x.thisWeek} {formatDuration(weeks[weeks.length - 1].focusSeconds)}
        </span>
      </p>
    </Card>
  );
}

export function InsightsTab({ model, x }: { model: ActivityModel; x: ActivityTexts }) {
  return (
    <div class="xp-insights">
      <DailyDistance model={model} x={x} />
      <StartHours model={model} x={x} />
      <WeekTrail model={model} x={x} />
    </div>
  );
}
