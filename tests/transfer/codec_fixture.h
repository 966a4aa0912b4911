#pragma once
// The stores on plain value variables: the program records are set up once per binary; every
// test starts from 64 default programs and 8 default sequences, program 1 on screen in cNm.

#include "../support/progs_test_editor.h"
#include "gui/value_var.h"
#include "programs/progs.h"
#include "sequences/seqs.h"
#include "transfer/program_codec.h"
#include "transfer/sequence_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CodecTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    }

    void SetUp() override {
        progs_TorqueLimitInd = 0;
        testEditor.box = [this](const std::string& title, const std::string& text) {
            boxes.push_back(title + ": " + text);
        };
        progs_SetEditor(&testEditor);
        for (const auto& rec : progsdict_Dictionaries) rec->updateVar->setValue(*rec->default_);
        progs_CurrentProgramUpdVar->set("1");
        progs_Programs.clear();
        progs_CreatePrograms();
        seqs_Sequences = seqs_SeqsData().seqArray;
        boxes.clear();
    }

    void TearDown() override { progs_SetEditor(nullptr); }

    static std::vector<values::Value> defaults(int number = 1) {
        return progs_Programs.at(static_cast<std::size_t>(number - 1)).valuesArray;
    }

    std::vector<std::string> boxes;
    progstest::TestEditor testEditor;
};

// Registers of a text: one byte per character, zero-filled to `regs` registers.
inline std::vector<std::uint16_t> textRegs(const std::string& bytes, std::size_t regs) {
    std::vector<std::uint16_t> out(regs, 0);
    for (std::size_t i = 0; i < bytes.size() && i < regs * 2; ++i) {
        const auto b = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]));
        out[i / 2] = static_cast<std::uint16_t>(out[i / 2] | (i % 2 == 0 ? b << 8 : b));
    }
    return out;
}
