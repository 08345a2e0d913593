// One activity of a presence model (RFC 4480 types); SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// It has no setters, so an activity can be shared without changing under its holder;
// PresenceModel::setActivity() makes a new object for each change.
class PresenceActivity : public Object {
public:
    // Every value has its number written out, so adding a name in the middle does not shift the
    // others.
    enum class Type {
        Appointment = 0, Away = 1, Breakfast = 2, Busy = 3, Dinner = 4, Holiday = 5, InTransit = 6,
        LookingForWork = 7, Lunch = 8, Meal = 9, Meeting = 10, OnThePhone = 11, Other = 12,
        Performance = 13, PermanentAbsence = 14, Playing = 15, Presentation = 16, Shopping = 17,
        Sleeping = 18, Spectator = 19, Steering = 20, Travel = 21, TV = 22, Unknown = 23,
        Vacation = 24, Working = 25, Worship = 26
    };
    static std::shared_ptr<PresenceActivity> create(Type type, const std::string &description);

    Type getType() const { return m_type; }
    std::string getDescription() const { return m_description; }

private:
    PresenceActivity() = default;
    // create() overwrites this with the type it is given.
    Type m_type = Type::Unknown;
    std::string m_description;
};

} // namespace tavrel
