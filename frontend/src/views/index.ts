// One view per window kind; any other kind renders nothing.
import type { FunctionComponent } from "preact";
import { ActivityView } from "./activity/ActivityView";
import { NotchView } from "./notch/NotchView";
import { PetView } from "./PetView";
import { PopoverView } from "./popover/PopoverView";
import { SettingsView } from "./settings/SettingsView";
import { UpdateView } from "../update/UpdateView";

export const VIEWS: ReadonlyMap<string, FunctionComponent> = new Map(Object.entries({
  popover: PopoverView,
  settings: SettingsView,
  activity: ActivityView,
  notch: NotchView,
  pet: PetView,
  update: UpdateView,
}));
