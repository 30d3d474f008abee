#pragma once
// (to be filled)
