// BADGES: the summary with the next milestone, the note and the three groups of six.
import type { ActivityTexts } from "../../texts/types";
import { type ActivityModel, BADGE_TOTAL, badgeStatus, type Badge } from "./model";
import { Card } from "./Card";
import { Meter } from "./Meter";

function BadgeCard({ badge, x }: { badge: Badge; x: ActivityTexts }) {
  return (
    <article class={`xp-badge ${badge.earned ? "xp-badge-earned" : "xp-badge-locked"}`} data-badge={badge.id}>
      <div class="xp-badge-icon" aria-hidden="true">
        <span>{badge.icon}</span>
      </div>
      <h4 class="xp-badge-name">{x.badgeName(badge.id)}</h4>
      <p class="xp-badge-description">{x.badgeDescription(badge.id, badge.target)}</p>
      <Meter class="xp-badge-meter" fill={badge.progress} />
      <p class="xp-badge-status">{badgeStatus(badge, x)}</p>
    </article>
  );
}

export function BadgesTab({ model, x }: { model: ActivityModel; x: ActivityTexts }) {
  const next = model.nextBadge;
  return (
    <div class="xp-badges">
      <Card class="xp-badge-summary">
        <div class="xp-unlocked">
          <p class="xp-unlocked-count">
            {model.unlockedBadgeCount} / {BADGE_TOTAL}
          </p>
          <p class="xp-label">{x.badgeUnlocked}</p>
        </div>
        <div class="xp-next-badge">
          <p class="xp-label">{x.nextMilestone}</p>
          <p class="xp-next-name">{next ? x.badgeName(next.id) : x.allMilestonesReached}</p>
          <p class="xp-next-status">{next ? badgeStatus(next, x) : x.achieved}</p>
          <Meter fill={next ? next.progress : 1} />
        </div>
      </Card>
      <p class="xp-badge-note">
        <strong>{x.localMilestones}</strong> · {x.badgeNote}
      </p>
      {model.badgeGroups.map((group) => (
        <section key={group.id} class="xp-badge-group" data-group={group.id}>
          <h3 class="xp-group-title">{x.groupTitles[group.id]}</h3>
          <p class="xp-group-subtitle">{x.groupSubtitles[group.id]}</p>
          <div class="xp-badge-grid">
            {group.badges.map((badge) => (
              <BadgeCard key={badge.id} badge={badge} x={x} />
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}
