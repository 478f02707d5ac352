/*
 * Loads small XML documents into an empty store and checks what the two maps then hold:
 * replacement by type, ids that outlive their definition, skipped pets, and a store left unchanged
 * by a broken document. The last test fills the text maps directly to check the lookups.
 */
#include "data/definitions.hpp"

#include <gtest/gtest.h>

using namespace qlm::data;

TEST(LoadObjectDefs, LaterDefinitionsOfATypeReplaceEarlierOnes) {
  Definitions store;
  ASSERT_TRUE(load_object_defs(store, R"(<Objects>
      <Object type="0x10" id="first"><Z>1</Z></Object>
      <Object type="16" id="second"><Z>2</Z></Object>
      <Object type="0x20" id="second"/>
    </Objects>)"));
  // "0x10" and "16" are the same type, so three elements leave two objects.
  ASSERT_EQ(store.objects.size(), 2u);
  EXPECT_EQ(store.object(16)->id, "second");
  EXPECT_EQ(store.object(16)->z, 2);
  // The same id under two types: the id names the later type, both types stay.
  EXPECT_EQ(store.object_type("first"), 16);
  // The id was entered for 16 and then again for 0x20, which is 32.
  EXPECT_EQ(store.object_type("second"), 32);
  EXPECT_NE(store.object(32), nullptr);
  EXPECT_EQ(store.object(17), nullptr);
  EXPECT_FALSE(store.object_type("third"));

  // A later file replaces too.
  ASSERT_TRUE(load_object_defs(store, R"(<Objects><Object type="16" id="third"/></Objects>)"));
  EXPECT_EQ(store.object(16)->id, "third");
  // The object of type 16 is now "third", yet the old id still leads to its type.
  EXPECT_EQ(store.object_type("first"), 16);
}

TEST(LoadObjectDefs, PetsAreLeftOutAndMissingTypeAndIdMeanZeroAndEmpty) {
  Definitions store;
  ASSERT_TRUE(load_object_defs(store, R"(<Objects>
      <Object type="5" id="pet"><PetBehavior>Follow</PetBehavior></Object>
      <Object type="6" id="pet ability"><PetAbility/></Object>
      <Object type="7" id="not a pet"><Pet/><Item><PetBehavior/></Item></Object>
      <Object><Z>1</Z></Object>
      <Object><Z>2</Z></Object>
    </Objects>)"));
  EXPECT_EQ(store.object(5), nullptr);
  EXPECT_EQ(store.object(6), nullptr);
  EXPECT_FALSE(store.object_type("pet"));
  EXPECT_FALSE(store.object_type("pet ability"));
  // Only direct children mark a pet: this object's PetBehavior sits inside Item, and a child named
  // Pet does not count.
  EXPECT_NE(store.object(7), nullptr);
  ASSERT_NE(store.object(0), nullptr);
  // Both objects without a type fall on type 0, so the second replaces the first.
  EXPECT_EQ(store.object(0)->z, 2);
  EXPECT_EQ(store.object_type(""), 0);
}

TEST(LoadGroundDefs, FillsBothMapsAndLeavesTheStoreAloneOnAnError) {
  Definitions store;
  ASSERT_TRUE(load_ground_defs(store, R"(<Grounds><Ground type="1" id="grass"/><Object type="2" id="x"/>
      <Ground type="0x1" id="meadow"/></Grounds>)"));
  // "1" and "0x1" are one type, and the Object element is ignored by the ground loader.
  EXPECT_EQ(store.grounds.size(), 1u);
  EXPECT_EQ(store.ground(1)->id, "meadow");
  EXPECT_EQ(store.ground_type("grass"), 1);
  EXPECT_EQ(store.ground_type("meadow"), 1);
  EXPECT_TRUE(store.objects.empty());

  // The unclosed Ground makes the document malformed. "sand" comes before the error, so finding it
  // absent shows that nothing is stored until the whole text has parsed.
  const auto broken = load_ground_defs(store, R"(<Grounds><Ground type="3" id="sand"/><Ground></Grounds>)");
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().text.empty());
  EXPECT_EQ(store.ground(3), nullptr);
  EXPECT_FALSE(store.ground_type("sand"));

  // A document with no matching element is a success that adds nothing, not an error.
  ASSERT_TRUE(load_ground_defs(store, "<Grounds><!-- nothing here --><Other/></Grounds>"));
  EXPECT_EQ(store.grounds.size(), 1u);
}

TEST(Definitions, LookupsOfTheTextMapsAreExact) {
  Definitions store;
  store.particles.emplace("spark", ParticleDef{});
  store.models.emplace("crate", ModelMesh{});
  EXPECT_NE(store.particle("spark"), nullptr);
  // Letter case counts, and so does the trailing space in the model lookup below.
  EXPECT_EQ(store.particle("Spark"), nullptr);
  EXPECT_NE(store.model("crate"), nullptr);
  EXPECT_EQ(store.model("crate "), nullptr);
}
