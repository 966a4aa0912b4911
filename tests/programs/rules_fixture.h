#pragma once
// The 55 parameter fields as element models over the records' plain value variables, seen by
// the rules through progs_ModelFields. Fresh fields and programs for every test.

#include "fixture.h"
#include "gui/element_model.h"
#include "programs/progs_limits.h"
#include "programs/progs_rules.h"

#include <memory>
#include <vector>

class RulesTest : public ProgramsTest {
protected:
    void SetUp() override {
        ProgramsTest::SetUp();
        fields.reset();
        models.clear();
        for (const auto& rec : progsdict_Dictionaries) {
            auto m = std::make_unique<gui::ElementModel>(*rec);
            if (rec->wdgContent) m->readContent(*rec);
            models.push_back(std::move(m));
        }
        progs_ParamElements elems;
        for (const auto& m : models) elems.push_back(m.get());
        fields = std::make_unique<progs_ModelFields>(elems);
    }

    gui::ElementModel& E(int i) { return *models.at(static_cast<std::size_t>(i)); }
    const progs_ParamElements& elems() { return fields->elements(); }
    bool enabled(int i) const { return fields->enabled(i); }

    std::vector<std::unique_ptr<gui::ElementModel>> models;
    std::unique_ptr<progs_ModelFields> fields;
};
